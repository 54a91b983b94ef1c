#!/usr/bin/env bash
# Configures and builds with a preset of CMakePresets.json: default (build/),
# asan (build-asan/) or fuzz (build-fuzz/), named by the first argument or
# PRESET (default: default). BUILD_DIR builds into another folder instead,
# BUILD_TYPE sets the build type; further arguments go to CMake's configure
# step, e.g. `BUILD_DIR=build-x bash scripts/build.sh -DCO2_SANITIZE=ON`.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${PRESET:-default}"
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  preset=$1
  shift
fi
configure=(--preset "$preset")
[ -n "${BUILD_DIR:-}" ] && configure+=(-B "$BUILD_DIR")
[ -n "${BUILD_TYPE:-}" ] && configure+=(-DCMAKE_BUILD_TYPE="$BUILD_TYPE")
cmake "${configure[@]}" "$@" >/dev/null
if [ -n "${BUILD_DIR:-}" ]; then
  cmake --build "$BUILD_DIR"
else
  cmake --build --preset "$preset"
fi
