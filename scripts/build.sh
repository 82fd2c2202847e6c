#!/usr/bin/env bash
# Configures and builds everything (pages first, then the native program and its tests) in build/,
# or only the target SELV_BUILD_TARGET names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" ${SELV_BUILD_TARGET:+--target "$SELV_BUILD_TARGET"}
