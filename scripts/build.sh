#!/usr/bin/env bash
# Configures and builds everything (pages first, then the native program and its tests) in build/,
# or only the target SELV_BUILD_TARGET names.
#
# With ccache installed, compiled objects are kept outside the clone, in ccache's own folder
# (CCACHE_DIR, else ${XDG_CACHE_HOME:-~/.cache}/ccache), so a new build folder or a new clone compiles
# only what changed. Paths under the clone are hashed relative to it and its debug information names
# the clone as ".", so a clone at another path finds the same objects.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}
launcher=()
if command -v ccache >/dev/null; then
  # The environment wins over ccache.conf: a shared configuration's base folder or directory hashing
  # would make this clone's objects miss in the next one.
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A folder configured before needs no configuring without new settings: the build configures itself
# again when a CMake file changes.
if (($# > 0)) || [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
cmake --build "$build" -j "${SELV_BUILD_JOBS:-$(nproc)}" ${SELV_BUILD_TARGET:+--target "$SELV_BUILD_TARGET"}
