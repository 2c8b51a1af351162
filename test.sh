#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: a Release
# build in build/, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/. Without a display it runs an
# X server of its own for the tests.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

ensure_packages

xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
  echo "Tests use a private X server on $DISPLAY"
fi
export SDL_AUDIODRIVER=dummy
jobs=$(nproc)

status=0
build build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j "$jobs" || status=1

build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMEL_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1

if [ "$status" -eq 0 ]; then echo "All tests passed (Release and sanitizer builds)."; fi
exit "$status"
