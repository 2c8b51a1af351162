#!/usr/bin/env bash
# test.sh [STAGE...]: installs what is missing, then builds and tests stage
# by stage; without STAGE every stage, in this order:
#   release   a Release build in build/ and its CTest suite
#   asan      the same suite built with AddressSanitizer and
#             UndefinedBehaviorSanitizer in build-asan/
#   gl-layer  the fixed-function GL layer over GLES 2 (what the browser
#             build draws with), built with the sanitizers in
#             build-gl-layer/: its tests, then every effect compared with
#             the system GL's frames
#   fuzz      the song loader and the song compiler fuzzed side by side
#             with libFuzzer in build-fuzz/
#   tsan      the music streaming thread under ThreadSanitizer in
#             build-tsan/
#   web       the browser build in build-web/, tested in Chromium, Firefox and WebKit
#   windows   the Windows cross build in build-windows/, tested under wine
#             (ORMEL_SKIP_WINDOWS=1 leaves it out unless it is named)
#   dist      the release (./run.sh dist) made twice into build-dist/,
#             which must give the same bytes, then tried as its viewers
#             would: the Linux archive in a fresh Debian 12 root (with root
#             and mount rights), the Windows zip under wine, the web zip in
#             Chromium (ORMEL_SKIP_WINDOWS=1 leaves it out too)
# ./test.sh --list prints the stages. Each stage runs in a shell of its own,
# so nothing one sets reaches the next; a stage whose build fails has
# failed, and the next one still runs. Without a display the tests get an X
# server of their own. It closes with each stage's result, the cases that
# passed only on their second run, and one line for every case of every
# stage: "tests: N passed, M failed, K skipped".
set -uo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

all_stages=(release asan gl-layer fuzz tsan web windows dist)

describe_stage() {
  case $1 in
    release) echo "a Release build in build/ and its CTest suite" ;;
    asan) echo "the suite with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/" ;;
    gl-layer) echo "the GL layer over GLES 2 in build-gl-layer/: its tests, its frames against the system GL's" ;;
    fuzz) echo "the song loader and the song compiler under libFuzzer in build-fuzz/" ;;
    tsan) echo "the music streaming thread under ThreadSanitizer in build-tsan/" ;;
    web) echo "the browser build in build-web/, tested in Chromium, Firefox and WebKit" ;;
    windows) echo "the Windows cross build in build-windows/, tested under wine" ;;
    dist) echo "the release made twice into build-dist/ and tried as its viewers would" ;;
  esac
}

# The results of the running stage, one fact a line, in $results/STAGE:
#   cases P F S     P passed, F failed and S skipped cases
#   reason TEXT     why the stage failed
#   flaky NAME      a case that passed only on its second run
#   note TEXT       a figure to show with the stage's result
note() { echo "$*" >>"$results/$stage"; }
note_cases() { note cases "$1" "$2" "$3"; }
# note_fault TEXT: the stage failed for a reason no case count holds (a
# build, a tool, a comparison): one failed case.
note_fault() {
  echo "$stage: $1"
  note reason "$1"
  note_cases 0 1 0
}

# note_results "PASSED FAILED [SKIPPED]" KIND LOG: what a runner of KIND
# cases counted, with a reason when any failed; with no counts (the runner
# stopped before its closing line) one fault, and status 1.
note_results() {
  local passed failed skipped
  if [ -z "$1" ]; then
    note_fault "the $2 cases stopped before their closing counts ($3)"
    return 1
  fi
  read -r passed failed skipped <<<"$1"
  note_cases "$passed" "$failed" "${skipped:-0}"
  [ "$failed" -eq 0 ] || note reason "$failed $2 cases failed ($3)"
}

# Retry a failing case once before it counts: under full load the leak
# checker's own tracer has been seen to crash at a process's exit ("Tracer
# caught signal 11"), and a window test to miss its X server. A fault of
# ours fails both runs; the log keeps every first failure, and the closing
# lines name every case that needed the second run.
retry=(--repeat until-pass:2)

# run_ctest DIR [CTEST-ARGS...]: the CTest suite of the build in DIR, its
# output in DIR/ctest.log. What the tests write goes to DIR/test-tmp/, and
# they must remove it: anything left after a passing run fails the stage.
run_ctest() {
  local dir=$1 log=$1/ctest.log started counts failed name left
  shift
  mkdir -p "$dir/test-tmp"
  find "$dir/test-tmp" -mindepth 1 -delete
  started=$(date +%s)
  heartbeat_start --log "$log" "CTest in $dir" ctest_progress "$log"
  ctest --test-dir "$dir" --output-on-failure -j "$(ormel_jobs)" "${retry[@]}" "$@" 2>&1 | tee "$log"
  heartbeat_stop
  counts=$(ctest_counts "$log")
  note_results "$counts" CTest "$log" || return
  read -r _ failed _ <<<"$counts"
  for name in $(ctest_flaky "$log"); do note flaky "$name"; done
  note note "CTest in $dir: $(ctest_time "$log") s of test time in $(($(date +%s) - started)) s"
  left=$(cd "$dir/test-tmp" && ls -A)
  if [ "$failed" -eq 0 ] && [ -n "$left" ]; then
    note_fault "the tests left files in $dir/test-tmp: $(echo $left)"
  fi
}

# The sanitizer builds' settings: leaks are errors (but for the ones
# third-party libraries own, .ci/lsan.supp), and so is any undefined
# operation.
use_sanitizer_options() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
  export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
}

stage_release() {
  build build -DCMAKE_BUILD_TYPE=Release || { note_fault "the build in build/ failed"; return; }
  run_ctest build
}

stage_asan() {
  build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMEL_SANITIZE=ON ||
    { note_fault "the build in build-asan/ failed"; return; }
  use_sanitizer_options
  run_ctest build-asan
}

# The same fixed-function cases as in the other builds, now over GLES 2,
# then every effect at three times against the system GL's frames of
# build/ (PSNR at least 35 dB each). Built with the sanitizers, so the
# layer's code runs the whole comparison under them too; the pictures are
# the same as a Release build's.
stage_gl_layer() {
  build build-gl-layer -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMEL_SANITIZE=ON -DORMEL_GL_LAYER=ON ||
    { note_fault "the build in build-gl-layer/ failed"; return; }
  use_sanitizer_options
  run_ctest build-gl-layer
  build_targets build -- ormel-capture || { note_fault "ormel-capture in build/ did not build"; return; }
  echo "Comparing every effect drawn through the GL layer with the system GL's frames"
  heartbeat_start "Comparing the GL layer's frames" compare_progress build-gl-layer/compare
  tests/platform/gl_layer/compare_with_system_gl.sh build/bin/ormel-capture \
    build-gl-layer/bin/ormel-capture build-gl-layer/compare
  local status=$?
  heartbeat_stop
  if [ "$status" -eq 0 ]; then
    note_cases 1 0 0
  else
    note_fault "the GL layer's frames differ from the system GL's (build-gl-layer/compare/)"
  fi
}

compare_progress() { echo "$(ls "$1" 2>/dev/null | grep -c '\.log$') of 14 captures started"; }

# The song loader and the song compiler read untrusted bytes: both fuzzed
# side by side for ORMEL_FUZZ_SECONDS (default 30) each, from the test
# songs and from the shipped song with the compiler's keywords.
stage_fuzz() {
  local dir=build-fuzz seconds=${ORMEL_FUZZ_SECONDS:-30}
  build_targets "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORMEL_FUZZ=ON -- load_song_fuzz songc_fuzz write_seeds ||
    { note_fault "the fuzz build in $dir/ failed"; return; }
  mkdir -p "$dir/corpus-loader" "$dir/corpus-songc"
  "$dir/bin/write_seeds" "$dir/corpus-loader" || { note_fault "write_seeds could not write the corpus"; return; }
  cp content/ormel.song "$dir/corpus-songc/ormel.song"
  local limits=(-max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -print_final_stats=1)
  echo "Fuzzing the song loader and the song compiler for $seconds s, side by side"
  "$dir/bin/load_song_fuzz" "${limits[@]}" -artifact_prefix="$dir/loader-" "$dir/corpus-loader" \
    >"$dir/loader.log" 2>&1 &
  local loader=$!
  "$dir/bin/songc_fuzz" "${limits[@]}" -dict=tests/tools/fuzz/songc.dict -artifact_prefix="$dir/songc-" \
    "$dir/corpus-songc" >"$dir/songc.log" 2>&1 &
  local compiler=$!
  heartbeat_start "Fuzzing" fuzz_progress "$dir" "$seconds"
  local target pid log name
  for target in "loader:$loader:the song loader" "songc:$compiler:the song compiler"; do
    IFS=: read -r log pid name <<<"$target"
    if wait "$pid"; then
      note_cases 1 0 0
    else
      tail -n 60 "$dir/$log.log"
      note_fault "fuzzing $name found a fault: $dir/$log.log, the input in $dir/$log-*"
    fi
  done
  heartbeat_stop
}

# fuzz_progress DIR SECONDS: the runs each fuzzer has made so far.
fuzz_progress() {
  local runs log loader compiler
  for log in loader songc; do
    runs+="$(grep -o '^#[0-9]*' "$1/$log.log" 2>/dev/null | tail -n1 | tr -d '#')"
    runs+=" "
  done
  read -r loader compiler <<<"$runs"
  echo "${loader:-0} song blocks and ${compiler:-0} song sources tried, of $2 s"
}

stage_tsan() {
  build_targets build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMEL_TSAN=ON -- streaming_tsan_test ||
    { note_fault "the ThreadSanitizer build in build-tsan/ failed"; return; }
  echo "Streaming under ThreadSanitizer"
  heartbeat_start "ThreadSanitizer" echo "the streaming test runs"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/streaming_tsan_test 2>&1 |
    tee build-tsan/tsan.log
  local status=$?
  heartbeat_stop
  if [ "$status" -eq 0 ]; then
    note_cases 1 0 0
  else
    note_fault "the streaming test failed under ThreadSanitizer (build-tsan/tsan.log)"
  fi
}

# The browser build in Chromium, Firefox and WebKit, side by side, compared
# with the desktop tools of build/; run_web_engines prints one closing
# "web:" line for the three.
stage_web() {
  mkdir -p build
  echo "Building the browser version into build-web/ (its output: build/web-build.log)"
  heartbeat_start "Browser build" build_progress build/web-build.log
  build_web >build/web-build.log 2>&1
  local status=$?
  heartbeat_stop
  if [ "$status" -ne 0 ]; then
    tail -n 40 build/web-build.log
    note_fault "the browser build failed (build/web-build.log)"
    return
  fi
  build_targets build -- ormel-songwav ormel-capture || { note_fault "the desktop tools in build/ did not build"; return; }
  local why
  why=$(ensure_web_modules) || { note_fault "$why"; return; }
  rm -f build/web-tests/*.log
  heartbeat_start --log build/web.log "Browser cases" web_progress build/web-tests
  run_web_engines build-web/site build/bin build/web-tests 2>&1 | tee build/web.log
  heartbeat_stop
  note_results "$(sed -n 's/^web: \([0-9]*\) passed, \([0-9]*\) failed\(, \([0-9]*\) skipped\)\{0,1\}$/\1 \2 \4/p' \
    build/web.log | tail -n1)" browser build/web.log
}

# build_progress LOG: the last step a ninja build writing LOG reached.
build_progress() {
  local step
  step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$1" 2>/dev/null | tail -n1)
  echo "${step:-configuring}"
}
web_progress() { echo "$(cat "$1"/*.log 2>/dev/null | grep -c '^\(ok\|FAIL\)') cases done in the three engines"; }

# Windows: the cross build in build-windows/, its GoogleTest suite under
# wine, then ormel.exe and the tools run as a viewer would
# (tests/shell/windows_smoke.sh) against the Linux tools of build/.
stage_windows() {
  build_targets build -- ormel-songc ormel-songwav ormel-dump ormel-capture frame_at pcm_span_match ||
    { note_fault "the Linux tools in build/ did not build"; return; }
  build build-windows -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DORMEL_HOST_SONGC="$PWD/build/bin/ormel-songc" || { note_fault "the build in build-windows/ failed"; return; }
  (
    prepare_wine build-windows
    run_ctest build-windows --timeout 600
    stop_wine build-windows
  )
  tests/shell/windows_smoke.sh build-windows build 2>&1 | tee build-windows/smoke.log
  note_lines "${PIPESTATUS[0]}" build-windows/smoke.log "Windows smoke"
}

# The release, as ./run.sh dist makes it from the commit (HEAD, as
# committed): first the packing on small fixtures (release_test.sh), then
# the release made twice, each time in a fresh export with builds of its
# own, which must give the same bytes, then the first tried as its viewers
# would (viewer_test.sh) against the tools of build/.
stage_dist() {
  local dir=build-dist run status
  mkdir -p "$dir"
  rm -rf "$dir"/first "$dir"/second
  tests/dist/release_test.sh 2>&1 | tee "$dir/release_test.log"
  note_lines "${PIPESTATUS[0]}" "$dir/release_test.log" "release packing"
  for run in first second; do
    echo "Making the release into $dir/$run/ (its output: $dir/$run.log)"
    heartbeat_start --log "$dir/$run.log" "Making the $run release" build_progress "$dir/$run.log"
    (. .ci/release.sh && make_release "$dir/$run") >"$dir/$run.log" 2>&1
    status=$?
    heartbeat_stop
    if [ "$status" -ne 0 ]; then
      tail -n 30 "$dir/$run.log"
      note_fault "the $run release was not made ($dir/$run.log)"
      return
    fi
  done
  grep -m1 '^Local changes are left out' "$dir/first.log"
  sed -n '/^The release /,$p' "$dir/first.log"
  if diff "$dir/first/SHA256SUMS" "$dir/second/SHA256SUMS"; then
    echo "ok   reproducible: the second release is the first byte for byte"
    note_cases 1 0 0
  else
    note_fault "two releases of the same commit differ ($dir/first/, $dir/second/)"
  fi
  build_targets build -- ormel-capture ormel-songwav || { note_fault "the tools in build/ did not build"; return; }
  local why
  why=$(ensure_web_modules) || { note_fault "$why"; return; }
  tests/dist/viewer_test.sh "$dir/first" build "$dir/viewer" "$dir" 2>&1 | tee "$dir/viewer.log"
  note_lines "${PIPESTATUS[0]}" "$dir/viewer.log" "viewer"
}

# note_lines STATUS LOG KIND: the cases of a runner of KIND cases that
# prints "ok   NAME", "FAIL NAME" and "skip NAME" lines and ended with
# STATUS, with a reason when any failed; a runner that failed without
# saying which case is one fault.
note_lines() {
  local passed failed skipped
  passed=$(grep -c '^ok ' "$2") failed=$(grep -c '^FAIL ' "$2") skipped=$(grep -c '^skip ' "$2")
  note_cases "$passed" "$failed" "$skipped"
  if [ "$failed" -gt 0 ]; then
    note reason "$failed $3 cases failed ($2)"
  elif [ "$1" -ne 0 ]; then
    note_fault "the $3 cases stopped with status $1 ($2)"
  fi
}

# What to run: the stages named, or every stage.
if [ "${1:-}" = --list ]; then
  for stage in "${all_stages[@]}"; do printf '%-9s %s\n' "$stage" "$(describe_stage "$stage")"; done
  exit 0
fi
chosen=()
if [ $# -eq 0 ]; then
  for stage in "${all_stages[@]}"; do
    [[ $stage == windows || $stage == dist ]] && [ -n "${ORMEL_SKIP_WINDOWS:-}" ] && continue
    chosen+=("$stage")
  done
else
  for stage in "$@"; do
    if [ -z "$(describe_stage "$stage")" ]; then
      echo "test.sh: no stage '$stage'; the stages are: ${all_stages[*]} (./test.sh --list)"
      exit 2
    fi
    [[ " ${chosen[*]} " == *" $stage "* ]] || chosen+=("$stage")
  done
fi

# Every package any chosen stage needs, asked for once, before anything runs.
purposes=(build test)
for stage in "${chosen[@]}"; do
  case $stage in
    web) wanted=(web web-engines) ;;
    windows) wanted=(windows) ;;
    dist) wanted=(web web-engines windows dist dist-test) ;;
    *) wanted=() ;;
  esac
  for purpose in "${wanted[@]}"; do
    [[ " ${purposes[*]} " == *" $purpose "* ]] || purposes+=("$purpose")
  done
done
ensure_packages "${purposes[@]}"

results=$(mktemp -d)
finish() {
  heartbeat_stop
  stop_xvfb
  rm -rf "$results"
}
trap finish EXIT
interrupted=
trap 'interrupted=1' INT
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb || { echo "Xvfb did not start"; exit 1; }
  echo "Tests use a private X server on $DISPLAY"
fi
export SDL_AUDIODRIVER=dummy

declare -A took
for stage in "${chosen[@]}"; do
  echo "== $stage: $(describe_stage "$stage")"
  : >"$results/$stage"
  started=$(date +%s)
  (
    trap - INT
    "stage_${stage//-/_}"
  )
  status=$?
  took[$stage]=$(($(date +%s) - started))
  if [ -n "$interrupted" ]; then
    note_fault "interrupted"
    break
  fi
  if [ "$status" -ne 0 ] && ! grep -q '^reason ' "$results/$stage"; then
    note_fault "stopped with status $status"
  fi
done

# The closing lines: each stage, the cases that needed a second run, and
# every case of every stage together.
echo
echo "== Results"
total_passed=0 total_failed=0 total_skipped=0 flaky=()
for stage in "${chosen[@]}"; do
  [ -f "$results/$stage" ] || continue
  read -r p f s <<<"$(awk '$1 == "cases" { p += $2; f += $3; s += $4 } END { print p + 0, f + 0, s + 0 }' \
    "$results/$stage")"
  total_passed=$((total_passed + p)) total_failed=$((total_failed + f)) total_skipped=$((total_skipped + s))
  verdict=passed
  grep -q '^reason ' "$results/$stage" && verdict=FAILED
  printf '%-9s %-7s %d passed, %d failed, %d skipped in %dm%02ds\n' "$stage" "$verdict" "$p" "$f" "$s" \
    $((took[$stage] / 60)) $((took[$stage] % 60))
  sed -n 's/^reason /          /p; s/^note /          /p' "$results/$stage"
  while read -r name; do flaky+=("$name ($stage)"); done < <(sed -n 's/^flaky //p' "$results/$stage")
done
if [ ${#flaky[@]} -gt 0 ]; then
  echo "Passed only on their second run:"
  printf '  %s\n' "${flaky[@]}"
fi
echo "tests: $total_passed passed, $total_failed failed, $total_skipped skipped"
[ -z "$interrupted" ] || exit 130
[ "$total_failed" -eq 0 ] && ! grep -qs '^reason ' "$results"/*
