#!/usr/bin/env bash
# Installs what is missing, builds the demo into build/ and runs it.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

ensure_packages
build build -DCMAKE_BUILD_TYPE=Release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the demo cannot open its window."
  echo "Run ./run.sh from a desktop session (X11 or Wayland)."
  exit 1
fi
exec build/bin/ormel
