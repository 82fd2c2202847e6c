#!/usr/bin/env bash
# Builds everything and runs every test: the native sources' format check and clang-tidy, native
# unit, X11 and end-to-end tests (each X11 test starts its own virtual display), then the pages'
# format, lint, type, unit and browser checks. SELV_LINT_CHANGED=1 checks the format and clang-tidy
# only of the files changed since main (and the units including a changed header).
# SELV_SANITIZE=1 builds and runs the native unit tests with ASan + UBSan instead, in a build of their
# own (build-sanitize) beside the main one, which then leaves them out.
#
# Each stage's wall time is printed as it ends, and at the end the whole run's wall and CPU time.
# What can be kept between runs lives outside the clone, under ${XDG_CACHE_HOME:-~/.cache}: compiled
# objects (ccache, both builds), clean clang-tidy verdicts (selvanite/clang-tidy), the page format
# check's and type check's results (selvanite/pages) and npm's packages (~/.npm).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/selvanite
cores=$(nproc) # the cores this run may use (nproc honours taskset)
run_start=$SECONDS

# The run's CPU time: this shell's and that of every child it waited for (the lanes beside the
# stages included), from /proc without starting a process.
clock_ticks=$(getconf CLK_TCK)
cpu_report() {
  local stat
  read -ra stat <"/proc/$$/stat"
  local user=$(((stat[13] + stat[15]) / clock_ticks)) sys=$(((stat[14] + stat[16]) / clock_ticks))
  echo "== whole run: $((SECONDS - run_start)) s wall, CPU $((user + sys)) s (user $user s, sys $sys s) on $cores cores"
}

# Lanes run beside the stages at the lowest priority, each in a process group of its own (so a run
# that is stopped stops them too: background jobs ignore Ctrl-C). The session of their own that
# setsid gives them is also a scheduling group of its own where the kernel groups by session
# (autogroup), and such a group gets an equal share whatever its processes' nice value: the lane
# lowers its group's priority too, so the stages keep the CPU they want and a lane takes what is idle.
lanes=()
stop_lanes() {
  local pid
  for pid in "${lanes[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap 'stop_lanes; cpu_report' EXIT
# beside LOG COMMAND...: starts COMMAND as a lane writing to LOG; its process id is in $lane.
beside() {
  local log=$1
  shift
  setsid nice -n 19 bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null || true; exec "$@"' _ "$@" >"$log" 2>&1 &
  lane=$!
  lanes+=("$lane")
}
# A lane's result: waits for it, prints its log, and gives its status.
beside_result() {
  local status=0
  wait "$1" || status=$?
  cat "$2"
  return "$status"
}

# Setting up and building stop the run when they fail; every later stage runs, and the ones that
# failed are named again at the end, where a log's tail shows them.
timed() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}
failed=()
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@" || failed+=("$name")
  echo "== $name: $((SECONDS - start)) s"
}
# The tests of the last ctest run in a build folder that failed, indented; forgotten once named.
failed_tests() {
  local list="$1/Testing/Temporary/LastTestsFailed.log"
  [[ -s "$list" ]] && sed 's/^/    /' "$list"
  rm -f "$list"
}

timed "packages" "$root/scripts/deps.sh"

# The sanitized build starts at once, beside everything: the main build keeps the CPU it wants, and
# the sanitized build takes whatever the build's serial steps (npm, the page builds, links) and the
# tests that wait on displays and browsers leave idle. The unit tests are then compiled once,
# sanitized, and the main build leaves them out. They run as a stage of their own once the lane is
# built, at the stages' priority: tests that start a process and wait for it to end would fail at the
# lane's, where a busy machine gives a process start well over a minute.
sanitize=${SELV_SANITIZE:-0}
unit_tests_here=ON
if [[ "$sanitize" == 1 ]]; then
  unit_tests_here=OFF
  mkdir -p "$root/build-sanitize"
  sanitized_log="$root/build-sanitize/sanitized.log"
  failed_tests "$root/build-sanitize" >/dev/null
  beside "$sanitized_log" bash -c '
    start=$SECONDS; status=0
    SELV_BUILD_DIR="$1/build-sanitize" SELV_BUILD_TARGET=selv_unit_tests \
      "$1/scripts/build.sh" -DSELV_SANITIZE=ON -DSELV_UNIT_TESTS=ON -DSELV_EMBED_PAGES=OFF || status=$?
    echo "(the sanitized build took $((SECONDS - start)) s beside the other stages)"
    exit $status' _ "$root"
  sanitized_pid=$lane
fi

timed "build" "$root/scripts/build.sh" -DSELV_UNIT_TESTS=$unit_tests_here
failed_tests "$build" >/dev/null

# clang-tidy needs the build's generated sources and its record of each unit's inputs; it runs
# beside the tests with a process per core, at the lowest priority. A unit found clean is
# remembered outside the clone (scripts/clang-tidy-cached.py). Its findings are printed when it
# ends, after the other stages; it notes its own time, as it may end long before.
tidy_log="$build/clang-tidy.log"
beside "$tidy_log" bash -c \
  'start=$SECONDS; status=0; "$1" tidy || status=$?; echo "(clang-tidy took $((SECONDS - start)) s beside the tests)"; exit $status' \
  _ "$root/scripts/lint-native.sh"
tidy_pid=$lane

# Findings name file and line; scripts/format.sh rewrites what the format check rejects.
stage "native format" "$root/scripts/lint-native.sh" format
if [[ "$sanitize" != 1 ]]; then
  stage "native unit tests" ctest --test-dir "$build" --output-on-failure -j "$cores" -LE 'bench|x11|e2e'
  unit_failures=$(failed_tests "$build")
fi
# Tests that drive real windows run two binaries at a time: each owns a display, but they share the CPU.
stage "X11 and end-to-end tests" ctest --test-dir "$build" --output-on-failure -j 2 -L 'x11|e2e'
x11_failures=$(failed_tests "$build")

if [[ -f "$root/frontend/package.json" ]]; then
  mkdir -p "$cache/pages"
  # Findings name file and line; `npm run format` in frontend/ rewrites what the format check rejects.
  # Its cache keeps the files found formatted, keyed by their content and Prettier's version and
  # options. The type check keeps TypeScript's record of each file's hash and what it found. The lint
  # keeps nothing: its rules read every file's types, so a file's verdict can change with another's.
  stage "page format" bash -c "cd '$root/frontend' && npm run --silent format:check -- \
    --cache --cache-strategy content --cache-location '$cache/pages/prettier-cache'"
  stage "page lint" bash -c "cd '$root/frontend' && npm run --silent lint"
  stage "page typecheck" bash -c "cd '$root/frontend' && npm run --silent typecheck -- \
    --incremental --tsBuildInfoFile '$cache/pages/typecheck.tsbuildinfo'"
  stage "page unit tests" bash -c "cd '$root/frontend' && npm test"
  stage "page browser tests" bash -c "cd '$root/frontend' && npm run test:e2e"
fi

if [[ "$sanitize" == 1 ]]; then
  sanitized_tests() {
    beside_result "$sanitized_pid" "$sanitized_log" || return
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$cores" -L unit
  }
  stage "native unit tests (sanitized)" sanitized_tests
  unit_failures=$(failed_tests "$root/build-sanitize")
fi

stage "native clang-tidy" beside_result "$tidy_pid" "$tidy_log"

if ((${#failed[@]} == 0)); then
  echo "All tests passed."
  exit 0
fi
echo "FAILED: ${failed[*]}" >&2
[[ -n "${unit_failures:-}" ]] && printf 'Unit test failures:\n%s\n' "$unit_failures" >&2
[[ -n "$x11_failures" ]] && printf 'X11 and end-to-end failures:\n%s\n' "$x11_failures" >&2
exit 1
