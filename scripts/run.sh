#!/usr/bin/env bash
# Builds and runs the program:  scripts/run.sh [PROGRAM ARGUMENTS...]
#
# Builds only what running needs (the program and its pages; the tests are scripts/test.sh's), in
# build/ (SELV_BUILD_DIR). Without an X display it runs on a virtual one of its own (Xvfb and
# openbox); a display that was there is never touched. Whatever ends the run (the main window
# closed, the program killed or failing to start, Ctrl-C), what the run started ends with it, and
# the run ends with the program's exit status. One run at a time per build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}

# What this run started, ended in the reverse order when the run ends, however it ends.
started=()
stop_started() {
  local i pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    # A bounded wait, then no more asking.
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
  started=()
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A second run on the same build folder would rebuild the program under the first one and start a
# second instance, which only hands over to the first: it is refused. The lock is held by this shell
# alone (not by what it starts) and goes with it.
mkdir -p "$build"
exec {run_lock}>>"$build/run.lock"
if ! flock -n "$run_lock"; then
  echo "scripts/run.sh is already running on $build (process $(cat "$build/run.lock" 2>/dev/null || echo unknown)):" \
    "close that program's window or stop that run first." >&2
  exit 1
fi
echo $$ >"$build/run.lock"

"$root/scripts/deps.sh"
SELV_BUILD_DIR=$build SELV_BUILD_TARGET=selvanite "$root/scripts/build.sh"

if [[ -z "${DISPLAY:-}" ]]; then
  source "$root/scripts/virtual-display.sh"
  start_virtual_display {run_lock}>&-
  started+=("$SELV_XVFB_PID" "$SELV_OPENBOX_PID")
  echo "no X display: running on the virtual display $DISPLAY"
fi

# In the background, so that this shell is there to clean up when it ends (and hears Ctrl-C at once).
setpriv --pdeathsig TERM "$build/track/src/main/selvanite" "$@" {run_lock}>&- &
program=$!
started+=("$program")
status=0
wait "$program" || status=$?
((status == 0)) || echo "the program ended with status $status" >&2
exit "$status"
