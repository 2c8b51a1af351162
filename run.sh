#!/usr/bin/env bash
# Installs what is missing, builds the demo into build/ and runs it; on a
# machine without a display it records the show to ormel.mp4 instead.
#
#   ./run.sh web    builds the browser version into build-web/site/ and
#                   serves it on 127.0.0.1 (port 8080, or ORMEL_WEB_PORT)
#   ./run.sh windows
#                   cross-builds the Windows demo and runs it under wine
set -euo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

# ./run.sh windows: the Windows build (build-windows.sh), run under wine.
if [ "${1:-}" = windows ]; then
  ./build-windows.sh
  if [ -z "${DISPLAY:-}" ]; then
    echo "Built build-windows/release/ormel.exe; running it under wine needs an X display (DISPLAY)."
    exit 1
  fi
  prepare_wine build-windows
  wine build-windows/release/ormel.exe
  status=$?
  stop_wine build-windows
  exit "$status"
fi

ensure_packages

if [ "${1:-}" = web ]; then
  build_web
  echo "The site is build-web/site/: any static web server can host it. Ctrl-C stops this one."
  exec node web/serve.js build-web/site "${ORMEL_WEB_PORT:-8080}"
fi
build build -DCMAKE_BUILD_TYPE=Release

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/ormel
fi

# No screen: the show runs on a private virtual one and is recorded to
# ormel.mp4 (a directory of PNG frames and soundtrack.wav without ffmpeg).
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): recording the show instead."
start_private_display
export SDL_AUDIODRIVER=dummy

build/bin/ormel-capture ormel.mp4
if [ -f ormel.mp4 ]; then
  echo "The show is recorded in $PWD/ormel.mp4"
else
  echo "The show is recorded as PNG frames and soundtrack.wav in $PWD/ormel/"
fi
