#!/usr/bin/env bash
# Installs what building the Windows programs and checking them under wine needs, when missing: the
# mingw-w64 cross compiler (posix threads flavour), wine, GoogleTest's sources for the unit tests,
# tmux for the console check, groff for the manual as text and zip for the package.
exec "$(dirname "$0")/install-packages.sh" cmake make python3 g++-mingw-w64-x86-64-posix wine wine64 \
  googletest tmux groff-base zip
