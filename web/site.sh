#!/usr/bin/env bash
# Puts the site together in BUILD/site (the program's build is already there): the page, its scripts,
# the terminal's files from web/node_modules (vendored at build time, nothing fetched at run time) and
# the manual as text; and the stream build's starter in BUILD.
#   web/site.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
site="$build/site"
mkdir -p "$site"
cp web/index.html web/page.css web/page.js web/worker.js web/ring.js "$site/"
cp web/node_modules/@xterm/xterm/lib/xterm.js web/node_modules/@xterm/xterm/css/xterm.css "$site/"
cp web/node_modules/@xterm/addon-fit/lib/addon-fit.js "$site/"
cp web/velmoras.mjs "$build/"
if command -v mandoc >/dev/null; then
  mandoc -T ascii man/velmoras.1 | sed 's/.\x08//g' > "$site/velmoras.txt"  # no overstrikes
else
  cp man/velmoras.1 "$site/velmoras.txt"
fi
