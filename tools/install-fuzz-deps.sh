#!/usr/bin/env bash
# Installs the Debian packages that the stress checks need beyond the tests' own, when any is missing:
# clang with its libFuzzer and sanitizer runtimes for tools/fuzz.sh, valgrind for
# tools/valgrind-transcripts.sh.
exec "$(dirname "$0")/install-packages.sh" clang libclang-rt-14-dev valgrind
