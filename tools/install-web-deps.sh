#!/usr/bin/env bash
# Installs what make web, make serve and make test-web need when missing: Debian's emscripten, node,
# binaryen, npm and chromium, and the page's npm packages (web/package-lock.json: the terminal and the
# browser driver) into web/node_modules.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh emscripten nodejs binaryen chromium
# npm comes with some builds of node (not with Debian's): its own package only when it is missing.
command -v npm >/dev/null || tools/install-packages.sh npm
if [ ! -d web/node_modules/@xterm/xterm ] || [ ! -d web/node_modules/puppeteer-core ] ||
   [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
