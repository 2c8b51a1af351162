#!/usr/bin/env bash
# Cross-builds the demo, its tools and its tests for 64-bit Windows into
# build-windows/ (build-windows/bin/ormel.exe and the rest), installing the
# MinGW-w64 toolchain and wine when they are missing. The song compiler
# runs on this machine, so a Linux ormel-songc is built into build/ first.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

ensure_packages build windows
build_targets build -- ormel-songc
build build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DORMEL_HOST_SONGC="$PWD/build/bin/ormel-songc"
echo "Built $PWD/build-windows/bin/ormel.exe"
