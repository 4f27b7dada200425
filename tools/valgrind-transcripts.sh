#!/usr/bin/env bash
# The end-to-end runs under valgrind: builds the program and its transcript tests in build-valgrind
# (or $VALGRIND_BUILD), linked dynamically and with debugging information, and runs every transcript
# case with the real program under
#   valgrind -q --error-exitcode=99 --leak-check=full
# so that an invalid read or write, a use of uninitialised memory or a leak fails the case (exit
# status 99 instead of 0). About a minute of CPU; it is the CTest test labelled valgrind.
# (Valgrind follows the heap only through the shared C library: under the statically linked program
# of the ordinary build it would see no allocation at all.)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VALGRIND_BUILD:-build-valgrind}
jobs=$(nproc 2>/dev/null || echo 2)
command -v valgrind >/dev/null || { echo "valgrind is not installed (tools/install-fuzz-deps.sh)"; exit 2; }
tools/install-test-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVELMORAS_STATIC=OFF \
  >/dev/null
cmake --build "$build" --target velmoras transcript_test -j "$jobs" >/dev/null
ctest --test-dir "$build" --label-regex valgrind --output-on-failure
