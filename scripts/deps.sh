#!/usr/bin/env bash
# Installs what the build, the program and the tests need: Debian packages (when missing, through
# sudo unless run as root) and the pages' npm packages (exactly those of package-lock.json). Node.js
# 20.19 or newer must be there already (README.md, Setup).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mapfile -t wanted < <(grep -v '^#' "$root/scripts/packages.txt" | sed '/^$/d')
missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian 12 ships Node.js 18, too old for the page build (its tools want 20.19 or newer, as
# frontend/package.json says); Node.js is not one of the packages above.
if ! command -v node >/dev/null ||
  ! node -e 'const [major, minor] = process.versions.node.split(".").map(Number); process.exit(major > 20 || (major === 20 && minor >= 19) ? 0 : 1)'; then
  cat >&2 <<EOF
Node.js 20.19 or newer is needed for the pages (found: $(node --version 2>/dev/null || echo none)).
Debian 12 ships Node.js 18; install Node.js 20 from NodeSource's package repository (its latest 20.x), then run this again:
  sudo apt-get install -y curl
  curl -fsSL https://deb.nodesource.com/setup_20.x | sudo -E bash -
  sudo apt-get install -y nodejs
EOF
  exit 1
fi

if [[ -f "$root/frontend/package-lock.json" ]]; then
  stamp="$root/frontend/node_modules/.package-lock.json"
  if [[ ! -f "$stamp" || "$root/frontend/package-lock.json" -nt "$stamp" ]]; then
    (cd "$root/frontend" && npm ci --no-audit --no-fund)
  fi
fi
