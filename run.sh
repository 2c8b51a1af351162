#!/usr/bin/env bash
# Installs what is missing, builds the demo into build/ and runs it; on a
# machine without a display it records the show to ormel.mp4 instead.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

ensure_packages
build build -DCMAKE_BUILD_TYPE=Release

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/ormel
fi

# No screen: the show runs on a private virtual one and is recorded to
# ormel.mp4 (a directory of PNG frames and soundtrack.wav without ffmpeg).
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): recording the show instead."
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
export SDL_AUDIODRIVER=dummy

build/bin/ormel-capture ormel.mp4
if [ -f ormel.mp4 ]; then
  echo "The show is recorded in $PWD/ormel.mp4"
else
  echo "The show is recorded as PNG frames and soundtrack.wav in $PWD/ormel/"
fi
