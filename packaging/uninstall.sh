#!/usr/bin/env bash
# `make uninstall`: takes away from PREFIX every file that `make install` puts there, and the
# program's own documentation folder once it is empty; folders that others share (bin, share/man)
# stay.
#
#   packaging/uninstall.sh BUILD PREFIX
#
# The files are those of the build's install rules, found by installing into a folder of its own.
set -euo pipefail
build=$1 prefix=${2%/}
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
DESTDIR=$staged cmake --install "$build" --prefix "$prefix" >/dev/null
removed=0
while IFS= read -r -d '' file; do
  installed=${file#"$staged"}
  if [ -e "$installed" ] || [ -L "$installed" ]; then
    rm -f -- "$installed"
    echo "removed $installed"
    removed=$((removed + 1))
  fi
done < <(find "$staged" \( -type f -o -type l \) -print0)
for folder in "$prefix/share/doc/velmoras/examples" "$prefix/share/doc/velmoras"; do
  if [ -d "$folder" ]; then
    rmdir --ignore-fail-on-non-empty -- "$folder"
  fi
done
echo "$removed files removed from $prefix"
