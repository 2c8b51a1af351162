#!/usr/bin/env bash
# run.sh: installs what is missing, builds the demo into build/ and runs it;
# on a machine without a display it records the show to ormel.mp4 instead.
#
#   ./run.sh web      builds the browser version into build-web/site/ and
#                     serves it on 127.0.0.1, port 8080 or ORMEL_WEB_PORT
#                     (0: a free port, which the server prints)
#   ./run.sh windows  cross-builds the Windows demo (build-windows.sh) and
#                     runs it under wine, on the X display
#   ./run.sh dist     the release into dist/: the Linux, Windows and web
#                     archives built afresh from the commit (HEAD), and
#                     SHA256SUMS; --with-video adds the recorded show
set -euo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

case ${1:-} in
  windows)
    if [ -z "${DISPLAY:-}" ]; then
      echo "./run.sh windows runs ormel.exe under wine, which needs an X display, and DISPLAY is not set." \
        "Run it on a display, or build the Windows files without running them: ./build-windows.sh"
      exit 1
    fi
    ./build-windows.sh
    prepare_wine build-windows
    status=0
    wine build-windows/release/ormel.exe || status=$?
    stop_wine build-windows
    exit "$status"
    ;;
  web)
    ensure_packages build web
    build_web
    echo "The site is build-web/site/: any static web server can host it. Ctrl-C stops this one."
    exec node web/serve.js build-web/site "${ORMEL_WEB_PORT:-8080}"
    ;;
  dist)
    case ${2:-} in
      "") ensure_packages build windows web dist ;;
      --with-video) ensure_packages build windows web dist record ;;
      *) echo "usage: ./run.sh dist [--with-video]"; exit 2 ;;
    esac
    . .ci/release.sh
    make_release dist "${2:-}" || exit 1
    exit 0
    ;;
  "") ;;
  *)
    echo "usage: ./run.sh [web|windows|dist [--with-video]]"
    exit 2
    ;;
esac

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ensure_packages build
  build build -DCMAKE_BUILD_TYPE=Release
  exec build/bin/ormel
fi

# No screen: the show runs on a private virtual one and is recorded to
# ormel.mp4 (a directory of PNG frames and soundtrack.wav without ffmpeg).
ensure_packages build record
build build -DCMAKE_BUILD_TYPE=Release
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): recording the show instead."
start_private_display
export SDL_AUDIODRIVER=dummy

build/bin/ormel-capture ormel.mp4
if [ -f ormel.mp4 ]; then
  echo "The show is recorded in $PWD/ormel.mp4"
else
  echo "The show is recorded as PNG frames and soundtrack.wav in $PWD/ormel/"
fi
