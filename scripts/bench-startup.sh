#!/usr/bin/env bash
# Measures the real program under a private virtual display: cold start to the main page loaded,
# beside a bare WebKitGTK window of the same size on an empty page started the same way in the
# same run (absolute times swing with the machine's load; their ratio is the figure to read), and
# the bridge round trip (page -> native -> page). Prints the median of repeated runs of each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}
cmake --build "$build" -j "$(nproc)" --target e2e_startup_bench
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# The program's and the bare window's runs are shuffled together: run in two blocks, a change in the
# machine's load between the blocks moved their ratio by a tenth for one and the same binary.
"$build/tests/e2e/e2e_startup_bench" --benchmark_filter="${1:-.}" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))
print("load average:", ", ".join("%.1f" % v for v in runs["context"].get("load_avg", [])))
medians = {b["run_name"].split("/")[0]: b for b in runs["benchmarks"] if b.get("aggregate_name") == "median"}
for name, b in medians.items():
    print("%-30s median %10.1f %s" % (name, b["real_time"], b["time_unit"]))
program = medians.get("ColdStartToMainPageLoaded")
bare = medians.get("ColdStartOfABareWebKitWindow")
if program and bare:
    print("cold start / bare WebKitGTK window: %.2f" % (program["real_time"] / bare["real_time"]))
PY
