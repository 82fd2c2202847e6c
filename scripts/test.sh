#!/usr/bin/env bash
# Builds everything and runs every test: native unit, X11 and end-to-end tests (each X11 test
# starts its own virtual display), then the pages' unit and browser tests.
# SELV_SANITIZE=1 also builds the native unit tests with ASan + UBSan and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE 'bench|x11|e2e' || status=1
# Tests that drive real windows run one binary at a time: each owns a display, but they share the CPU.
ctest --test-dir "$build" --output-on-failure -j 2 -L 'x11|e2e' || status=1

if [[ -f "$root/frontend/package.json" ]]; then
  (cd "$root/frontend" && npm test) || status=1
  (cd "$root/frontend" && npm run test:e2e) || status=1
fi

if [[ "${SELV_SANITIZE:-0}" == 1 ]]; then
  SELV_BUILD_DIR="$root/build-sanitize" "$root/scripts/build.sh" -DSELV_SANITIZE=ON -DSELV_EMBED_PAGES=OFF
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$(nproc)" -L unit || status=1
fi
exit $status
