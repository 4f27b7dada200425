#!/usr/bin/env bash
# The end-to-end runs under valgrind: builds the program and its transcript tests (in $BUILD, default
# build) and runs every transcript case with the real program under
#   valgrind -q --error-exitcode=99 --leak-check=full
# so that an invalid read or write, a use of uninitialised memory or a leak fails the case (exit
# status 99 instead of 0). About a minute of CPU; it is the CTest test labelled valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
jobs=$(nproc 2>/dev/null || echo 2)
command -v valgrind >/dev/null || { echo "valgrind is not installed (tools/install-fuzz-deps.sh)"; exit 2; }
tools/install-test-deps.sh
cmake -S . -B "$build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target velmoras transcript_test -j "$jobs" >/dev/null
ctest --test-dir "$build" --label-regex valgrind --output-on-failure
