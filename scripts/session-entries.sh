# Sourced: the entries that the program writes into the player's session at every start, the
# start-up entry and the handler of its links (a desktop file, and the default in mimeapps.list),
# name the program that runs. From a build folder that is a file the next build replaces, or that a
# deleted clone leaves dangling; so a run from it puts them back as they were once it ends.
#
# keep_session_entries FOLDER copies the entries as they are into FOLDER (made afresh), before the
# program starts. put_back_session_entries FOLDER, once the program has ended, puts back each entry
# the run changed (an installed program's own among them), removes those it added, then FOLDER. A
# FOLDER found at the start of a run was left by a run that could not put them back (its shell
# killed outright): put it back first.

session_product=Tavelrune
session_identifier=app.tavelrune.tracker
session_default_key=x-scheme-handler/tavelrune

# An absolute XDG folder from the environment, else the default, as the program resolves them.
session_folder() {
  if [[ "${1:-}" == /* ]]; then printf '%s\n' "$1"; else printf '%s\n' "$2"; fi
}

# The entry files, one a line: the start-up entry, the link handler's desktop file.
session_entry_files() {
  local config data
  config=$(session_folder "${XDG_CONFIG_HOME:-}" "$HOME/.config")
  data=$(session_folder "${XDG_DATA_HOME:-}" "$HOME/.local/share")
  printf '%s\n' "$config/autostart/$session_product.desktop" "$data/applications/$session_identifier-handler.desktop"
}

session_mimeapps() {
  printf '%s/mimeapps.list\n' "$(session_folder "${XDG_CONFIG_HOME:-}" "$HOME/.config")"
}

# The line that sets the links' default application in mimeapps.list; nothing when there is none.
session_default_line() {
  [[ -f "$1" ]] || return 0
  awk -v key="$session_default_key" '
    /^[ \t]*\[/ { group = $0; sub(/^[ \t]+/, "", group); sub(/[ \t]+$/, "", group); next }
    group == "[Default Applications]" && $0 ~ ("^" key "[ \t]*=") { print; exit }
  ' "$1"
}

keep_session_entries() {
  local folder=$1 file i=0
  [[ -d "$folder" ]] && put_back_session_entries "$folder"
  mkdir -p "$folder"
  while IFS= read -r file; do
    i=$((i + 1))
    if [[ -f "$file" ]]; then cp -p "$file" "$folder/entry-$i"; else : >"$folder/entry-$i.absent"; fi
  done < <(session_entry_files)
  local mimeapps
  mimeapps=$(session_mimeapps)
  [[ -e "$mimeapps" ]] || : >"$folder/mimeapps.absent"
  session_default_line "$mimeapps" >"$folder/default-line"
  : >"$folder/complete"
}

put_back_session_entries() {
  local folder=$1 file i=0
  # Taken only in part (the run ended while it copied them): nothing was started, nothing changed.
  if [[ ! -e "$folder/complete" ]]; then
    rm -rf "$folder"
    return 0
  fi
  while IFS= read -r file; do
    i=$((i + 1))
    if [[ -e "$folder/entry-$i.absent" ]]; then
      rm -f "$file"
    elif ! cmp -s "$folder/entry-$i" "$file"; then
      mkdir -p "$(dirname "$file")"
      cp -p "$folder/entry-$i" "$file.put-back.$$" && mv -f "$file.put-back.$$" "$file"
    fi
  done < <(session_entry_files)

  local mimeapps saved
  mimeapps=$(session_mimeapps)
  saved=$(cat "$folder/default-line")
  if [[ -e "$mimeapps" && "$(session_default_line "$mimeapps")" != "$saved" ]]; then
    # The file may be a link into the player's own dotfiles: it is the file it leads to that changes.
    local target
    target=$(readlink -f "$mimeapps")
    awk -v key="$session_default_key" -v saved="$saved" '
      function put() { if (saved != "" && !done) print saved; done = 1 }
      /^[ \t]*\[/ {
        if (group == "[Default Applications]") put()
        group = $0; sub(/^[ \t]+/, "", group); sub(/[ \t]+$/, "", group)
        if (group == "[Default Applications]") seen = 1
        print; next
      }
      group == "[Default Applications]" && $0 ~ ("^" key "[ \t]*=") { put(); next }
      { print }
      END {
        if (group == "[Default Applications]") put()
        if (saved != "" && !done) { if (!seen) print "[Default Applications]"; print saved }
      }
    ' "$target" >"$target.put-back.$$" && mv -f "$target.put-back.$$" "$target"
    # A file the run made, with nothing left in it but group names: gone too.
    if [[ -e "$folder/mimeapps.absent" ]] && ! grep -qv '^[[:space:]]*\(\[.*\]\)\?[[:space:]]*$' "$target"; then
      rm -f "$mimeapps"
    fi
  fi
  rm -rf "$folder"
}
