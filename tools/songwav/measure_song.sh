#!/usr/bin/env bash
# Measures a render of the soundtrack as docs/soundtrack.md reports it:
#
#     build/bin/ormel-songwav song.wav
#     tools/songwav/measure_song.sh song.wav
#
# prints one line per order step (step, sample peak, RMS over both channels
# in dBFS, by sox), then the loudness of the whole render (integrated
# loudness, loudness range and true peak, by ffmpeg's ebur128) and the
# largest mean of either channel over one second, by ffmpeg's astats over
# windows that start every tenth of a second.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 SONG.wav" >&2
  exit 2
fi
wav=$1

rate=44100
step_frames=$((256 * 661))  # an order step: 256 ticks of 661 frames
frames=$(soxi -s "$wav")
steps=$(((frames + step_frames - 1) / step_frames))

echo "step peak rms_dbfs"
for ((s = 0; s < steps; s++)); do
  sox "$wav" -n trim "$((s * step_frames))s" "${step_frames}s" stats 2>&1 |
    awk -v s="$s" '$1 == "Pk" && $2 == "lev" { pk = $4 } $1 == "RMS" && $2 == "lev" { rms = $4 }
                   END { printf "%d %.3f %s\n", s, 10 ^ (pk / 20), rms }'
done

ffmpeg -hide_banner -nostats -i "$wav" -af ebur128=peak=true -f null - 2>&1 |
  awk '/Summary:/ { on = 1 } on && $1 == "I:" { i = $2 } on && $1 == "LRA:" { lra = $2 }
       on && $1 == "Peak:" { tp = $2 }
       END { printf "integrated %s LUFS, range %s LU, true peak %s dBTP\n", i, lra, tp }'

worst=0
for ((tenth = 0; tenth < 10; tenth++)); do
  dc=$(ffmpeg -hide_banner -nostats -i "$wav" -af "atrim=start_sample=$((tenth * rate / 10)),asetnsamples=n=$rate:p=0,
astats=metadata=1:reset=1:measure_perchannel=DC_offset:measure_overall=none,ametadata=print:file=-" -f null - 2>/dev/null |
    awk -F= '/DC_offset/ { v = $2 < 0 ? -$2 : $2; if (v > m) m = v } END { printf "%.4f", m }')
  worst=$(awk -v a="$worst" -v b="$dc" 'BEGIN { print (b > a) ? b : a }')
done
echo "worst one-second mean $worst of full scale"
