#!/usr/bin/env bash
# Builds and runs the program:  scripts/run.sh [--stand-in] [PROGRAM ARGUMENTS...]
#
# Builds only what running needs (the program and its pages; the tests are scripts/test.sh's), in
# build/ (SELV_BUILD_DIR). Without an X display it runs on a virtual one of its own (Xvfb, openbox,
# and xcompmgr for the HUD's clear areas); a display that was there is never touched. Whatever ends
# the run (the main window closed, the program killed or failing to start, Ctrl-C), what the run
# started ends with it, and the run ends with the program's exit status. One run at a time per
# build folder.
#
# --stand-in: against the project's own development stand-ins on 127.0.0.1 instead of the hosted
# services (frontend/scripts/stand-ins.mjs): the sign-in service, on SELV_STAND_IN_PORT (54321 unless
# set), and the web service with a sample player's hands, whose last session goes on at tables shown
# as stand-in windows of the room's client, for the HUD. The pages are built for them in a build
# folder of their own, build-stand-in/, and the program keeps its data, settings and session in
# build-stand-in/home/, apart from the player's own, afresh each run (no update check, and no
# start-up entry or link handler of the player's names it).
#
# Without --stand-in the program is the player's own, with his data and settings where the installed
# program keeps them; but the start-up entry and the link handler that it writes at start, naming
# the build, are put back as they were before the run once it ends (scripts/session-entries.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stand_in=0
if [[ "${1:-}" == --stand-in ]]; then
  stand_in=1
  shift
fi
if ((stand_in)); then
  build=$root/build-stand-in
else
  build=${SELV_BUILD_DIR:-$root/build}
fi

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
session_entries=
end_run() {
  stop_started
  if [[ -n "$session_entries" ]]; then
    put_back_session_entries "$session_entries" ||
      echo "The start-up entry and the link handler could not all be put back as they were before this run." >&2
  fi
}
trap end_run EXIT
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

settings=()
if ((stand_in)); then
  port=${SELV_STAND_IN_PORT:-54321}
  if ! [[ "$port" =~ ^[0-9]+$ ]] || ((port < 1024 || port > 65535)); then
    echo "SELV_STAND_IN_PORT must be a port number from 1024 to 65535 (it is \"$port\")." >&2
    exit 1
  fi
  # Checked before the build: the pages are built for this port.
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port on 127.0.0.1 is taken by another program, and the sign-in stand-in needs it." \
      "Close that program, or choose a free port with SELV_STAND_IN_PORT=N (the stand-in pages are then built for it)." >&2
    exit 1
  fi
  # The stand-in's publishable key is any key: it checks none.
  settings=(-DSELV_TESTS=OFF "-DSELV_PAGE_SETTINGS=VITE_SUPABASE_URL=http://127.0.0.1:$port;VITE_SUPABASE_KEY=sb_publishable_stand_in")
fi

"$root/scripts/deps.sh"
SELV_BUILD_DIR=$build SELV_BUILD_TARGET=selvanite "$root/scripts/build.sh" "${settings[@]}"

if [[ -z "${DISPLAY:-}" ]]; then
  source "$root/scripts/virtual-display.sh"
  display_status=0
  start_virtual_display "$build/virtual-display.log" {run_lock}>&- || display_status=$?
  # Ended with the run, also when they did not come up.
  [[ -n "${SELV_XVFB_PID:-}" ]] && started+=("$SELV_XVFB_PID")
  [[ -n "${SELV_OPENBOX_PID:-}" ]] && started+=("$SELV_OPENBOX_PID")
  [[ -n "${SELV_COMPOSITOR_PID:-}" ]] && started+=("$SELV_COMPOSITOR_PID")
  ((display_status == 0)) || exit 1
  echo "no X display: running on the virtual display $DISPLAY"
fi

if ((stand_in)); then
  # The stand-ins keep nothing from one run to the next (their sessions, the settings stored in
  # them), so neither does the program: every run starts signed out, with the sample data alone.
  home=$build/home
  rm -rf "$home"
  mkdir -p "$home/home" "$home/data" "$home/config" "$home/state" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  ready=$home/stand-ins.ready
  # The room's client keeps its hand histories in the user's Windows profile of Wine's prefix.
  profile=$home/home/.wine/drive_c/users/${USER:-$(id -un)}
  setpriv --pdeathsig TERM node "$root/frontend/scripts/stand-ins.mjs" --hosted-port "$port" --ready "$ready" \
    --histories "$profile" {run_lock}>&- &
  stand_ins=$!
  started+=("$stand_ins")
  for _ in $(seq 600); do
    [[ -s "$ready" ]] && break
    kill -0 "$stand_ins" 2>/dev/null || break
    sleep 0.05
  done
  if [[ ! -s "$ready" ]]; then
    echo "The stand-ins did not start (their reason is above, if they gave one); the program is not started." >&2
    exit 1
  fi
  # The display and the session bus stay reachable from the private home.
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
  if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" && -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]]; then
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
  fi
  # The tables of the session going on, as windows of the room's client, for the HUD to show over;
  # two by two over the screen. Each is a copy of xmessage named as the client's executable is, since
  # a window's program is read from its process (a link would read as xmessage).
  at=0
  tables=$build/stand-in-tables
  mkdir -p "$tables"
  while IFS=$'\t' read -r instance title; do
    [[ -x "$tables/$instance" ]] || cp "$(command -v xmessage)" "$tables/$instance"
    setpriv --pdeathsig TERM "$tables/$instance" -name "$instance" -title "$title" -buttons "" \
      -geometry "940x520+$((at % 2 * 960))+$((at / 2 * 540))" \
      "A table of the sample session (a stand-in): the HUD shows the players' figures over it." \
      {run_lock}>&- 2>/dev/null &
    started+=("$!")
    at=$((at + 1))
  done < <(tail -n +2 "$ready")
  export HOME=$home/home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
    XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime SELV_UPDATE_DISABLE=1
  SELVANITE_API=$(head -n1 "$ready")
  export SELVANITE_API
  echo "This run is against the development stand-ins above, not the hosted services: it shows the sample" \
    "player's data, and keeps its own in $home."
fi

if ((!stand_in)); then
  source "$root/scripts/session-entries.sh"
  session_entries=$build/session-entries
  keep_session_entries "$session_entries"
fi

# In the background, so that this shell is there to clean up when it ends (and hears Ctrl-C at once).
setpriv --pdeathsig TERM "$build/track/src/main/selvanite" "$@" {run_lock}>&- &
program=$!
started+=("$program")
status=0
wait "$program" || status=$?
((status == 0)) || echo "the program ended with status $status" >&2
exit "$status"
