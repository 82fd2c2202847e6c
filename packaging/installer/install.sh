#!/bin/sh
# The installer's work, run from the unpacked payload by the stub: install.sh RUN_FILE [ARGS...].
# Installs for the current user: the version's tree under ~/.local/lib/tavelrune/VERSION (beside
# it a file "launch-link" names the command below), the command ~/.local/bin/tavelrune as a link
# to it switched by one rename, the menu entry and the icons; entries the program wrote before
# (start at logon, the link handler) are written anew to name the command, never a version's
# tree. Older trees are removed last.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
run_file=$1
shift

silent=1
update=0
restart=0
for argument in "$@"; do
  case $argument in
    /S) silent=1 ;;
    /P) silent=0 ;;
    /UPDATE) update=1 ;;
    /R) restart=1 ;;
    *) echo "unknown argument: $argument" >&2; exit 2 ;;
  esac
done

product=Tavelrune
identifier=app.tavelrune.tracker
scheme=tavelrune
version=$(cat "$here/VERSION")

# An absolute XDG folder from the environment, else the default.
xdg() {
  case ${1:-} in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$2" ;;
  esac
}
: "${HOME:?HOME is not set}"
data_home=$(xdg "${XDG_DATA_HOME:-}" "$HOME/.local/share")
config_home=$(xdg "${XDG_CONFIG_HOME:-}" "$HOME/.config")
lib=$HOME/.local/lib/tavelrune
tree=$lib/$version
command=$HOME/.local/bin/tavelrune

# Progress as a desktop notification with /P; nothing when no notification service answers.
notify() {
  [ "$silent" = 1 ] && return 0
  if command -v gdbus >/dev/null 2>&1; then
    gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
      --method org.freedesktop.Notifications.Notify "$product" 0 "$identifier" "$product" "$1" '[]' '{}' 5000 \
      >/dev/null 2>&1 || true
  elif command -v notify-send >/dev/null 2>&1; then
    notify-send -a "$product" "$product" "$1" >/dev/null 2>&1 || true
  fi
}

# An Exec value: the program quoted as the Desktop Entry Specification asks, then the arguments.
exec_value() {
  quoted=$(printf '%s' "$1" | sed -e 's/%/%%/g' -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')
  shift
  printf '"%s"%s' "$quoted" "${1:+ $*}"
}

# Writes a file whole: a reader sees the old content or the new one.
write_file() {
  mkdir -p "$(dirname "$1")"
  cat >"$1.new.$$"
  chmod 644 "$1.new.$$"
  mv -f "$1.new.$$" "$1"
}

staging=$lib/.staging.$$
trap 'rm -rf "$staging"' EXIT
trap 'exit 130' INT TERM HUP
fail() {
  notify "$product $version could not be installed: $1"
  echo "$product $version could not be installed: $1" >&2
  exit 1
}

notify "Installing $product $version…"

# The version's tree, put in place by rename.
mkdir -p "$lib" "$(dirname "$command")" || fail "cannot create $lib"
rm -rf "$staging"
cp -R "$here/tree" "$staging" || fail "cannot copy the program to $lib"
printf '%s\n' "$command" >"$staging/launch-link"
if [ -e "$tree" ]; then
  mv "$tree" "$lib/.replaced.$$" || fail "cannot replace $tree"
fi
mv "$staging" "$tree" || fail "cannot move the program to $tree"

# The command: a new link renamed over the old one, so it always names a whole tree.
ln -s "$tree/bin/selvanite" "$command.new.$$" || fail "cannot create $command"
mv -f -T "$command.new.$$" "$command" || fail "cannot replace $command"

# The icons and the menu entry.
for icon in "$here"/icons/*.png; do
  size=$(basename "$icon" .png)
  mkdir -p "$data_home/icons/hicolor/$size/apps"
  cp "$icon" "$data_home/icons/hicolor/$size/apps/$identifier.png.new.$$"
  mv -f "$data_home/icons/hicolor/$size/apps/$identifier.png.new.$$" "$data_home/icons/hicolor/$size/apps/$identifier.png"
done
write_file "$data_home/applications/$identifier.desktop" <<ENTRY || fail "cannot write the menu entry"
[Desktop Entry]
Type=Application
Version=1.5
Name=$product
GenericName=Poker table tracker
Exec=$(exec_value "$command" %u)
Icon=$identifier
Terminal=false
Categories=Game;CardGame;
MimeType=x-scheme-handler/$scheme;
StartupNotify=true
SingleMainWindow=true
X-Selvanite-Version=$version
ENTRY

# Entries the program wrote name the command from now on.
handler=$data_home/applications/$identifier-handler.desktop
if [ -e "$handler" ]; then
  write_file "$handler" <<ENTRY || fail "cannot write the link handler"
[Desktop Entry]
Type=Application
Name=$product
Exec=$(exec_value "$command" %u)
Terminal=false
NoDisplay=true
MimeType=x-scheme-handler/$scheme;
ENTRY
fi
autostart=$config_home/autostart/$product.desktop
if [ -e "$autostart" ]; then
  write_file "$autostart" <<ENTRY || fail "cannot write the start-up entry"
[Desktop Entry]
Type=Application
Version=1.0
Name=$product
Comment=$product startup script
Exec=$(exec_value "$command" --minimized)
StartupNotify=false
Terminal=false
X-GNOME-Autostart-enabled=true
ENTRY
fi

# Older versions go last: a program still running from one keeps its files until it ends.
for old in "$lib"/* "$lib"/.replaced.*; do
  [ -e "$old" ] || continue
  [ "$old" = "$tree" ] && continue
  rm -rf "$old"
done

# Installed by the program: the file goes, and its private folder when nothing else is in it.
if [ "$update" = 1 ]; then
  rm -f "$run_file"
  rmdir "$(dirname "$run_file")" 2>/dev/null || true
fi

notify "$product $version is installed"

# The restart waits until the ending instance has let go of its single-instance lock: started
# earlier, the new instance would hand its launch over to the one that is going away.
if [ "$restart" = 1 ]; then
  runtime=${XDG_RUNTIME_DIR:-}
  if [ -n "$runtime" ] && [ "${runtime#/}" != "$runtime" ] && [ -d "$runtime" ]; then
    lock=$runtime/$identifier.lock
  else
    lock=/tmp/$identifier-$(id -u)/$identifier.lock
  fi
  if [ -e "$lock" ]; then
    flock -w 120 "$lock" true || true
  fi
  if command -v setsid >/dev/null 2>&1; then
    setsid -f "$command" </dev/null >/dev/null 2>&1
  else
    "$command" </dev/null >/dev/null 2>&1 &
  fi
fi
