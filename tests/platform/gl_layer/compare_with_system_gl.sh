#!/usr/bin/env bash
# compare_with_system_gl.sh SYSTEM_CAPTURE LAYER_CAPTURE WORKDIR
#
# Renders each of the seven effects, its number key held, at three times
# with two builds of ormel-capture: one drawing with the system GL, one
# through the fixed-function layer over GLES 2. Prints the PSNR of every
# pair (ffmpeg's psnr filter, mean over R, G and B) and fails when any
# frame is below 35 dB. The PNGs stay in WORKDIR for review. Runs a third
# of ORMEL_JOBS (default: one per core) captures at a time, at most six.
set -euo pipefail
. "$(dirname "$0")/../../../.ci/lib.sh"

system_capture=$1
layer_capture=$2
work=$3
min_psnr=35
fps=30
key_held_until=7      # seconds
times=(1.5 4 6.5)     # seconds, while the key is held

rm -rf "$work"
mkdir -p "$work"
frames=$(IFS=,; echo "${times[*]}")

capture() {  # capture BINARY OUTDIR KEY
  "$1" "$2" --quiet --fps "$fps" --frames "$frames" \
    --keys "$3:0-$key_held_until" >"$2.log" 2>&1
}

# Two captures of each effect, a few at a time.
jobs_at_once=$(( $(ormel_jobs) / 3 ))
[ "$jobs_at_once" -ge 1 ] || jobs_at_once=1
[ "$jobs_at_once" -le 6 ] || jobs_at_once=6
pids=()
for key in 1 2 3 4 5 6 7; do
  for side in system layer; do
    binary=$system_capture
    [ "$side" = layer ] && binary=$layer_capture
    capture "$binary" "$work/$side-$key" "$key" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs_at_once" ]; then
      wait "${pids[0]}" || { echo "capture failed: see $work/*.log"; exit 1; }
      pids=("${pids[@]:1}")
    fi
  done
done
for pid in "${pids[@]}"; do
  wait "$pid" || { echo "capture failed: see $work/*.log"; exit 1; }
done

psnr() {  # psnr A.png B.png -> the mean PSNR in dB, or inf
  ffmpeg -hide_banner -nostats -i "$1" -i "$2" -lavfi "[0]format=gbrp[a];[1]format=gbrp[b];[a][b]psnr" \
    -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([^ ]*\).*/\1/p' | tail -n 1
}

status=0
printf 'PSNR of the GL layer against the system GL (dB, %d fps, key held from 0 s)\n' "$fps"
printf '%-6s' "key"
for t in "${times[@]}"; do printf '%10s' "${t} s"; done
printf '\n'
for key in 1 2 3 4 5 6 7; do
  printf '%-6s' "$key"
  for t in "${times[@]}"; do
    frame=$(awk -v t="$t" -v f="$fps" 'BEGIN { printf "%05d", t * f }')
    a="$work/system-$key/frame_$frame.png"
    b="$work/layer-$key/frame_$frame.png"
    value=$(psnr "$a" "$b")
    [ -n "$value" ] || value=missing
    printf '%10s' "$value"
    if [ "$value" != inf ] && ! awk -v v="$value" -v m="$min_psnr" 'BEGIN { exit !(v + 0 >= m && v != "missing") }'; then
      status=1
    fi
  done
  printf '\n'
done
[ "$status" -eq 0 ] || echo "Some frame is below $min_psnr dB; the pictures are in $work"
exit "$status"
