#!/usr/bin/env bash
# The Windows package: BUILD/velmoras-VERSION-windows-x64.zip with velmoras.exe and velmoras-draw.exe,
# their manual as plain text (VELMORAS.TXT) and the README, both with CR LF line ends.
#   tools/package-windows.sh BUILD VERSION
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
version="$2"
stage="$build/package"
rm -rf "$stage"
mkdir -p "$stage"
cp "$build/velmoras.exe" "$build/velmoras-draw.exe" "$stage/"
# The manual pages as text: no bold or underline by overstriking, no SGR, ASCII only.
for page in man/velmoras.1 man/velmoras-draw.1; do
  sed "s/@VERSION@/$version/g" "$page" |
    GROFF_NO_SGR=1 groff -man -Tascii -P-cbou 2>/dev/null
  echo
done | sed 's/$/\r/' > "$stage/VELMORAS.TXT"
sed 's/$/\r/' README.md > "$stage/README.TXT"
zip="$PWD/$build/velmoras-$version-windows-x64.zip"
rm -f "$zip"
(cd "$stage" && zip -q -X "$zip" velmoras.exe velmoras-draw.exe VELMORAS.TXT README.TXT)
echo "$zip"
