#!/usr/bin/env bash
# make test-web: the WebAssembly builds checked against the native program.
#   web/test.sh WEB_BUILD NATIVE_BUILD
# 1. The stream build under node: the transcript tests (the native suite's transcript_test, with node
#    as the program's wrapper), and the differential check of transcripts on random sections.
# 2. The page in Debian's chromium (web/test-web.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
web="$(realpath "$1")"
native="$(realpath "$2")"
cases="${WEB_DIFFERENTIAL_CASES:-300}"

echo "== the stream build under node: the transcript tests"
if [ -x "$native/tests/transcript_test" ]; then
  VELMORAS_WRAPPER="node $web/velmoras.mjs" "$native/tests/transcript_test"
else
  echo "(no $native/tests/transcript_test: make test builds it; skipped)"
fi

echo "== the stream build under node: the differential check, $cases random sections"
rm -rf "$web/differential"
python3 tools/differential_sections.py "$web/differential" "$cases"
tools/differential.sh "$web/differential" "$native/velmoras" "node=node $web/velmoras.mjs"

echo "== the page in chromium"
node web/test-web.mjs "$web/site" "$native/velmoras"
