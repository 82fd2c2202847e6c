# Sourced: start_virtual_display starts Xvfb on a free display with openbox and exports DISPLAY;
# their process ids are in SELV_XVFB_PID and SELV_OPENBOX_PID, for the caller to end. Each gets
# SIGTERM should the shell that started them die without ending them (even by SIGKILL).
start_virtual_display() {
  local fd_file
  fd_file=$(mktemp)
  setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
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
    echo "the virtual display (Xvfb) did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent setpriv --pdeathsig TERM openbox >/dev/null 2>&1 &
  SELV_OPENBOX_PID=$!
}
