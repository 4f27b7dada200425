#!/usr/bin/env bash
# make test-web: the WebAssembly builds checked against the native program.
#   web/test.sh WEB_BUILD NATIVE_BUILD
# 1. The stream build under node: the transcript tests (the native suite's transcript_test, with node
#    as the program's wrapper), the differential check of transcripts on random sections, lost
#    output, and Power's digest against the native build's.
# 2. The key ring (web/ring_test.js) and the page in Debian's chromium (web/test-web.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
web="$(realpath "$1")"
native="$(realpath "$2")"
cases="${WEB_DIFFERENTIAL_CASES:-300}"
status=0

echo "== the stream build under node: the transcript tests"
VELMORAS_WRAPPER="node $web/velmoras.mjs" "$native/tests/transcript_test" || status=1

echo "== the stream build under node: the differential check, $cases random sections"
rm -rf "$web/differential"
python3 tools/differential_sections.py "$web/differential" "$cases"
tools/differential.sh "$web/differential" "$native/velmoras" "node=node $web/velmoras.mjs" || status=1

echo "== output that cannot be written (/dev/full): the same line and status under node as natively"
answers="$(printf '1\r3\r1\r0\r0\r1\r0\r0\r1\r')"
lost_native="$(printf '%s' "$answers" | "$native/velmoras" 2>&1 >/dev/full; echo "status $?")"
lost_node="$(printf '%s' "$answers" | node "$web/velmoras.mjs" 2>&1 >/dev/full; echo "status $?")"
if [ "$lost_native" = "$lost_node" ]; then
  echo "lost output: the same ($(echo $lost_node))"
else
  echo "lost output differs: native '$lost_native', node '$lost_node'"
  status=1
fi

echo "== Power's digest: the build for node against the native build"
node --no-experimental-fetch "$web/cmake/power_digest.js" > "$web/power_digest.node"
"$native/power_digest" > "$web/power_digest.native"
if diff "$web/power_digest.native" "$web/power_digest.node"; then
  echo "Power's digest: the same lines"
else
  echo "Power's digest differs under node"
  status=1
fi

echo "== the key ring between the page and the Worker"
node web/ring_test.js || status=1

echo "== the page in chromium"
node web/test-web.mjs "$web/site" "$native/velmoras" || status=1
exit "$status"
