#!/usr/bin/env bash
# Builds everything and runs every test: the native sources' format check and clang-tidy, native
# unit, X11 and end-to-end tests (each X11 test starts its own virtual display), then the pages'
# format, lint, type, unit and browser checks. SELV_LINT_CHANGED=1 checks the format and clang-tidy
# only of the files changed since main (and the units including a changed header).
# SELV_SANITIZE=1 also builds the native unit tests with ASan + UBSan and runs them, beside the page
# stages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"

# Every stage runs; the ones that failed are named again at the end, where a log's tail shows them.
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
failed_tests "$build" >/dev/null

# Findings name file and line; scripts/format.sh rewrites what the format check rejects.
stage "native format" "$root/scripts/lint-native.sh" format
# clang-tidy needs minutes of every core in a fresh build folder (a unit found clean is remembered
# there), so it runs beside the tests at the lowest priority and on half the cores: the X11 and
# browser stages leave most cores idle, but on every core, even at the lowest priority, it made
# them take half as long again. Its findings are printed when it ends, after the other stages.
tidy_log="$build/clang-tidy.log"
cores=$(nproc)
# It notes its own time: it may end long before its findings are printed.
SELV_LINT_JOBS=$(((cores + 1) / 2)) setsid nice -n 19 bash -c \
  'start=$SECONDS; status=0; "$1" tidy || status=$?; echo "(clang-tidy took $((SECONDS - start)) s beside the tests)"; exit $status' \
  _ "$root/scripts/lint-native.sh" >"$tidy_log" 2>&1 &
tidy_pid=$!
# In its own process group, so a run that is stopped stops it too (background jobs ignore Ctrl-C).
trap 'kill -- "-$tidy_pid" 2>/dev/null || true' EXIT
# A job run beside the stages: waits for it, prints its log, and gives its status.
beside_result() {
  local status=0
  wait "$1" || status=$?
  cat "$2"
  return "$status"
}

stage "native unit tests" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE 'bench|x11|e2e'
unit_failures=$(failed_tests "$build")
# Tests that drive real windows run one binary at a time: each owns a display, but they share the CPU.
stage "X11 and end-to-end tests" ctest --test-dir "$build" --output-on-failure -j 2 -L 'x11|e2e'
x11_failures=$(failed_tests "$build")

# The sanitized build and its unit tests need minutes of every core; the page stages after the X11
# ones leave most cores idle (browsers mostly wait), so it runs beside them at the lowest priority,
# like clang-tidy, and its log is printed when it ends.
if [[ "${SELV_SANITIZE:-0}" == 1 ]]; then
  sanitized_log="$build/sanitized.log"
  SELV_BUILD_DIR="$root/build-sanitize" SELV_BUILD_TARGET=selv_unit_tests setsid nice -n 19 bash -c '
    start=$SECONDS; status=0
    "$1/scripts/build.sh" -DSELV_SANITIZE=ON -DSELV_EMBED_PAGES=OFF || status=$?
    if ((status == 0)); then
      echo "(the sanitized build took $((SECONDS - start)) s beside the page stages)"
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$1/build-sanitize" --output-on-failure -j "$(nproc)" -L unit || status=$?
    fi
    exit $status' _ "$root" >"$sanitized_log" 2>&1 &
  sanitized_pid=$!
  trap 'kill -- "-$tidy_pid" "-$sanitized_pid" 2>/dev/null || true' EXIT
fi

if [[ -f "$root/frontend/package.json" ]]; then
  # Findings name file and line; `npm run format` in frontend/ rewrites what the format check rejects.
  stage "page format" bash -c "cd '$root/frontend' && npm run --silent format:check"
  stage "page lint" bash -c "cd '$root/frontend' && npm run --silent lint"
  stage "page typecheck" bash -c "cd '$root/frontend' && npm run --silent typecheck"
  stage "page unit tests" bash -c "cd '$root/frontend' && npm test"
  stage "page browser tests" bash -c "cd '$root/frontend' && npm run test:e2e"
fi

if [[ "${SELV_SANITIZE:-0}" == 1 ]]; then
  stage "sanitized unit tests" beside_result "$sanitized_pid" "$sanitized_log"
  sanitized_failures=$(failed_tests "$root/build-sanitize")
fi

stage "native clang-tidy" beside_result "$tidy_pid" "$tidy_log"

if ((${#failed[@]} == 0)); then
  echo "All tests passed."
  exit 0
fi
echo "FAILED: ${failed[*]}" >&2
[[ -n "$unit_failures" ]] && printf 'Unit test failures:\n%s\n' "$unit_failures" >&2
[[ -n "$x11_failures" ]] && printf 'X11 and end-to-end failures:\n%s\n' "$x11_failures" >&2
[[ -n "${sanitized_failures:-}" ]] && printf 'Sanitized unit test failures:\n%s\n' "$sanitized_failures" >&2
exit 1
