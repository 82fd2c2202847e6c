#!/usr/bin/env bash
# Measures the real program under a private virtual display: cold start to the main page loaded,
# and the bridge round trip (page -> native -> page); prints the median of repeated runs of each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}
cmake --build "$build" -j "$(nproc)" --target e2e_startup_bench
"$build/tests/e2e/e2e_startup_bench" --benchmark_filter="${1:-.}"
