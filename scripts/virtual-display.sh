# Sourced: starts Xvfb on a free display with openbox, exports DISPLAY, and stops both on exit.
start_virtual_display() {
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  SELV_XVFB_PID=$!
  for _ in $(seq 100); do [[ -s "$fd_file" ]] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent openbox >/dev/null 2>&1 &
  SELV_OPENBOX_PID=$!
  trap 'kill $SELV_OPENBOX_PID $SELV_XVFB_PID 2>/dev/null || true' EXIT
}
