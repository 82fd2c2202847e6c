# Sourced: start_virtual_display LOG starts Xvfb on a free display with openbox, exports DISPLAY,
# and returns once openbox manages windows; the process ids are in SELV_XVFB_PID and
# SELV_OPENBOX_PID, for the caller to end. Each gets SIGTERM should the shell that started them die
# without ending them (even by SIGKILL). What both print goes to the file LOG (replaced), and its
# last lines to standard error when the display cannot be used.
start_virtual_display() {
  local log=$1 fd_file
  fd_file=$(mktemp)
  : >"$log"
  setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd_file" >>"$log" 2>&1 &
  SELV_XVFB_PID=$!
  for _ in $(seq 200); do
    [[ -s "$fd_file" ]] && break
    kill -0 "$SELV_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  local number
  number=$(head -n1 "$fd_file")
  rm -f "$fd_file"
  if [[ -z "$number" ]]; then
    echo "the virtual display (Xvfb) did not start; it said:" >&2
    tail -n 20 "$log" >&2
    return 1
  fi
  export DISPLAY=":$number"

  # A window mapped while openbox starts would stay unmanaged: it reads what arrives then without
  # acting on it until a later event wakes it. So a probe window is mapped first, and a root window
  # property changed every few milliseconds, until openbox lists the probe (the display's only window).
  xmessage -name selv-probe -title selv-probe -buttons "" probe >/dev/null 2>&1 &
  local probe=$! managed=0 attempt nudge
  # openbox seldom ends while it starts on a loaded machine (about once in a few hundred starts),
  # before it manages anything; a second start then comes up as the first would have.
  for attempt in 1 2 3; do
    echo "== openbox, start $attempt" >>"$log"
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent setpriv --pdeathsig TERM openbox --sm-disable >>"$log" 2>&1 &
    SELV_OPENBOX_PID=$!
    for nudge in $(seq 300); do
      if xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x'; then
        managed=1
        break
      fi
      kill -0 "$SELV_OPENBOX_PID" 2>/dev/null || break
      xprop -root -f _SELV_WAKE 32c -set _SELV_WAKE "$nudge" 2>/dev/null || true
      sleep 0.02
    done
    # Still running but not managing after the whole wait: a second start would find it in the way.
    if ((managed)) || kill -0 "$SELV_OPENBOX_PID" 2>/dev/null; then break; fi
    local status=0
    wait "$SELV_OPENBOX_PID" 2>/dev/null || status=$?
    echo "== openbox ended with status $status" >>"$log"
  done
  kill "$probe" 2>/dev/null || true
  wait "$probe" 2>/dev/null || true
  xprop -root -remove _SELV_WAKE 2>/dev/null || true
  if ((!managed)); then
    echo "the window manager (openbox) did not start on the virtual display; it said:" >&2
    tail -n 20 "$log" >&2
    return 1
  fi
}
