# Sourced: start_virtual_display LOG starts Xvfb on a free display with openbox and the compositing
# manager xcompmgr, exports DISPLAY, and returns once openbox manages windows and xcompmgr composes
# them; the process ids are in SELV_XVFB_PID, SELV_OPENBOX_PID and SELV_COMPOSITOR_PID, for the
# caller to end. Each gets SIGTERM should the shell that started them die without ending them (even
# by SIGKILL). What they print goes to the file LOG (replaced), and its last lines to standard error
# when the display cannot be used. Without the compositor the display is still used (the HUD's
# clear areas then show black), and it says so.
start_virtual_display() {
  local log=$1 fd_file
  fd_file=$(mktemp)
  : >"$log"
  # -noreset: without it the server resets whenever its last client leaves, and refuses
  # connections meanwhile; the looks below come and go before openbox connects, which then failed
  # to open the display now and then.
  setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fd_file" >>"$log" 2>&1 &
  SELV_XVFB_PID=$!
  local deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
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
  # property changed every tenth of a second, until openbox lists the probe (the display's only
  # window). Not more often: each look starts two processes, which on a busy machine would take the
  # processor from openbox's own start.
  xmessage -name selv-probe -title selv-probe -buttons "" probe >/dev/null 2>&1 &
  local probe=$! managed=0 nudge=0
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent setpriv --pdeathsig TERM openbox --sm-disable >>"$log" 2>&1 &
  SELV_OPENBOX_PID=$!
  # Bounded by time, not by tries: on a busy machine openbox can take many seconds to start.
  deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    if xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x'; then
      managed=1
      break
    fi
    kill -0 "$SELV_OPENBOX_PID" 2>/dev/null || break
    # Each second a probe not listed yet is replaced by a new one: the first may have ended, or
    # been missed as openbox started, and a window mapped once openbox runs is always managed.
    if ((++nudge % 10 == 0)); then
      kill "$probe" 2>/dev/null || true
      wait "$probe" 2>/dev/null || true
      xmessage -name selv-probe -title selv-probe -buttons "" probe >/dev/null 2>&1 &
      probe=$!
    fi
    xprop -root -f _SELV_WAKE 32c -set _SELV_WAKE "$nudge" 2>/dev/null || true
    sleep 0.1
  done
  kill "$probe" 2>/dev/null || true
  wait "$probe" 2>/dev/null || true
  xprop -root -remove _SELV_WAKE 2>/dev/null || true
  if ((!managed)); then
    xprop -root _NET_SUPPORTING_WM_CHECK _NET_CLIENT_LIST >>"$log" 2>&1 || true
    echo "the window manager (openbox) did not start on the virtual display; it said:" >&2
    tail -n 20 "$log" >&2
    return 1
  fi

  start_compositor "$log"
}

# The HUD's overlays are windows with clear areas, which only a compositing manager shows as clear
# (without one they are black, and hide the tables). Returns once xcompmgr owns the screen's
# compositing: its own window, which it makes to claim it, is then among the root's children.
start_compositor() {
  local log=$1 composing=0
  setpriv --pdeathsig TERM xcompmgr >>"$log" 2>&1 &
  SELV_COMPOSITOR_PID=$!
  local deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    if xwininfo -root -children 2>/dev/null | grep -q '"xcompmgr"'; then
      composing=1
      break
    fi
    kill -0 "$SELV_COMPOSITOR_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ((!composing)); then
    echo "the compositing manager (xcompmgr) did not start on the virtual display, so the HUD's clear areas" \
      "show black over the tables; it said:" >&2
    tail -n 5 "$log" >&2
  fi
  return 0
}
