#!/usr/bin/env bash
# Cross-builds the demo, its tools and its tests for 64-bit Windows into
# build-windows/, installing the MinGW-w64 toolchain and wine when they are
# missing: build-windows/release/ holds the stripped ormel.exe and tools to
# ship, build-windows/bin/ the same with their symbols (for debugging) and
# the test programs. The song compiler
# runs on this machine, so a Linux ormel-songc is built into build/ first.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/common.sh

ensure_packages build windows
build_targets build -- ormel-songc
build build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DORMEL_HOST_SONGC="$PWD/build/bin/ormel-songc"
echo "Built $PWD/build-windows/release/ormel.exe (stripped; with its symbols in build-windows/bin/)"
