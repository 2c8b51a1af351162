#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. a Release build in build/ and its CTest suite;
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#      in build-asan/;
#   3. the fixed-function GL layer over GLES 2 (what the browser build draws
#      with), built with the sanitizers in build-gl-layer/: its tests, then
#      every effect compared with the system GL's frames;
#   4. the song loader and the song compiler fuzzed side by side, then the
#      streaming thread under ThreadSanitizer;
#   5. the browser build in build-web/, tested in Chromium, Firefox and WebKit;
#   6. the Windows cross build in build-windows/, tested under wine
#      (ORMEL_SKIP_WINDOWS=1 leaves it out).
# Without a display it runs an X server of its own for the tests. The last
# line counts every case of every stage.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

ensure_packages

if [ -z "${DISPLAY:-}" ]; then
  start_private_display
  echo "Tests use a private X server on $DISPLAY"
fi
export SDL_AUDIODRIVER=dummy
jobs=${ORMEL_JOBS:-$(nproc)}
# A case that fails is run once more before it counts: under full load the
# leak checker's own tracer has been seen to crash at a process's exit
# ("Tracer caught signal 11"), and a window test to miss its X server. A
# fault of ours fails both runs; CTest's log shows every first failure.
retry="--repeat until-pass:2"

status=0
logs="build/ctest.log build-asan/ctest.log build-gl-layer/ctest.log"
build build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j "$jobs" $retry 2>&1 | tee build/ctest.log || status=1

build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMEL_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" $retry 2>&1 | tee build-asan/ctest.log || status=1

# The GL layer: the same fixed-function cases as in the builds above, now
# over GLES 2, then every effect at three times against the system GL's
# frames from build/ (PSNR at least 35 dB each). Built with the sanitizers,
# so the layer's code runs the whole comparison under them too; the
# pictures are the same as a Release build's.
echo "GL layer over GLES 2"
build build-gl-layer -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMEL_SANITIZE=ON -DORMEL_GL_LAYER=ON
ctest --test-dir build-gl-layer --output-on-failure -j "$jobs" $retry 2>&1 | tee build-gl-layer/ctest.log || status=1
tests/platform/gl_layer/compare_with_system_gl.sh build/bin/ormel-capture \
  build-gl-layer/bin/ormel-capture build-gl-layer/compare || status=1

# The song loader and the song compiler read untrusted bytes: fuzz both, side
# by side, for a fixed time. Then the streaming thread under ThreadSanitizer.
echo "Fuzzing the song loader and the song compiler for ${ORMEL_FUZZ_SECONDS:-30} s"
MUSIC_FUZZ_DIR=build/fuzz tests/music/fuzz/run_fuzz.sh "${ORMEL_FUZZ_SECONDS:-30}" >build/fuzz.log 2>&1 &
loader_fuzz=$!
SONGC_FUZZ_DIR=build/fuzz-songc tests/tools/fuzz/run_fuzz.sh "${ORMEL_FUZZ_SECONDS:-30}" >build/fuzz-songc.log 2>&1 &
compiler_fuzz=$!
for fuzz in "$loader_fuzz build/fuzz.log" "$compiler_fuzz build/fuzz-songc.log"; do
  set -- $fuzz
  if ! wait "$1"; then
    tail -n 60 "$2"
    echo "Fuzzing found a fault; the whole log is $2"
    status=1
  fi
done
echo "Streaming under ThreadSanitizer"
MUSIC_TSAN_DIR=build/tsan tests/music/tsan/run_tsan.sh || status=1

# The browser build in Chromium, Firefox and WebKit, compared with the
# desktop tools of build/ (run_web_engines prints one closing "web:" line).
echo "Browser tests"
web_status=0
rm -f build/web.log
build_web >build/web-build.log 2>&1 || { tail -n 40 build/web-build.log; web_status=1; }
if [ "$web_status" -eq 0 ]; then
  run_web_engines build-web/site build/bin build/web-tests 2>&1 | tee build/web.log || web_status=1
fi
[ "$web_status" -eq 0 ] || status=1

# Windows: the cross build in build-windows/, its GoogleTest suite under
# wine, then ormel.exe run as a viewer would (tests/shell/windows_smoke.sh).
# ORMEL_SKIP_WINDOWS=1 leaves the stage out.
if [ -z "${ORMEL_SKIP_WINDOWS:-}" ]; then
  echo "Windows build, tested under wine"
  ensure_packages .ci/packages.txt .ci/packages-windows.txt
  build build-windows -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DORMEL_HOST_SONGC="$PWD/build/bin/ormel-songc"
  (
    prepare_wine build-windows
    suite=0
    ctest --test-dir build-windows --output-on-failure -j "$jobs" $retry --timeout 600 2>&1 |
      tee build-windows/ctest.log || suite=1
    stop_wine build-windows
    exit "$suite"
  ) || status=1
  logs+=" build-windows/ctest.log"
  tests/shell/windows_smoke.sh build-windows build || status=1
fi

# One closing line for all CTest runs together.
summary() { sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -n 1; }
passed=0 failed=0
for log in $logs; do
  read -r f n <<<"$(summary "$log")" || true
  passed=$((passed + ${n:-0} - ${f:-0})); failed=$((failed + ${f:-0}))
done
# The browser runner counts its own cases.
if [ -f build/web.log ]; then
  read -r wp wf <<<"$(sed -n 's/^web: \([0-9]*\) passed, \([0-9]*\) failed\(, [0-9]* skipped\)\?$/\1 \2/p' build/web.log | tail -n 1)" || true
  passed=$((passed + ${wp:-0})); failed=$((failed + ${wf:-0}))
fi
[ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "tests: $passed passed, $failed failed"
exit "$status"
