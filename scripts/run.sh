#!/usr/bin/env bash
# Builds and runs the program. Without an X display it runs on a virtual one (a headless check).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
if [[ -z "${DISPLAY:-}" ]]; then
  source "$root/scripts/virtual-display.sh"
  start_virtual_display
  echo "no X display: running on the virtual display $DISPLAY"
fi
exec "${SELV_BUILD_DIR:-$root/build}/track/src/main/selvanite" "$@"
