#!/bin/sh
# @PRODUCT@ @VERSION@ installer: a shell script followed by a gzip-compressed tar of the program.
# Run it with /bin/sh (it needs no execute bit, so it runs from a noexec folder too):
#   sh @FILE_NAME@ [/S] [/P] [/UPDATE] [/R]
#   /S       silent (the default)
#   /P       show progress as desktop notifications
#   /UPDATE  installed by the program itself: the file and its private folder are removed after
#   /R       start the program once the running one has ended
# It installs for the current user into ~/.local: the program's tree per version under
# ~/.local/lib/tavelrune, the command ~/.local/bin/tavelrune, the menu entry and the icons.
set -eu
payload_line=@PAYLOAD_LINE@
self=$0
work=$(mktemp -d "${TMPDIR:-/tmp}/tavelrune-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
tail -n +"$payload_line" "$self" | tar -xzf - -C "$work"
status=0
/bin/sh "$work/install.sh" "$self" "$@" || status=$?
exit "$status"
