#!/bin/sh
# Builds the self-extracting installer: the stub, then a gzip-compressed tar of the payload (the
# stripped program, the icons, the install script and the version), and signs it with minisign
# when a secret key is given.
#   make-run.sh OUTPUT PROGRAM VERSION ICON_FOLDER [SECRET_KEY]
set -eu
out=$1
program=$2
version=$3
icons=$4
key=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/selvanite-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

payload=$work/payload
mkdir -p "$payload/tree/bin" "$payload/icons"
cp "$program" "$payload/tree/bin/selvanite"
if command -v strip >/dev/null 2>&1; then strip --strip-unneeded "$payload/tree/bin/selvanite"; fi
chmod 755 "$payload/tree/bin/selvanite"
for size in 16 24 32 48 64 128 256; do
  cp "$icons/${size}x${size}.png" "$payload/icons/${size}x${size}.png"
done
cp "$here/install.sh" "$payload/install.sh"
printf '%s\n' "$version" >"$payload/VERSION"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -czf "$work/payload.tar.gz" -C "$payload" .

name=$(basename "$out")
payload_line=$(($(wc -l <"$here/stub.sh") + 1))
sed -e "s/@PAYLOAD_LINE@/$payload_line/" -e "s/@VERSION@/$version/" -e "s/@PRODUCT@/Tavelrune/" \
  -e "s/@FILE_NAME@/$name/" "$here/stub.sh" >"$work/installer"
cat "$work/payload.tar.gz" >>"$work/installer"
rm -f "$out.minisig"
mv -f "$work/installer" "$out"
if [ -n "$key" ]; then
  minisign -S -s "$key" -m "$out" -x "$out.minisig"
fi
