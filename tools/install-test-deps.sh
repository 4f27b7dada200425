#!/usr/bin/env bash
# Installs the Debian packages that building and running the tests need, when any is missing.
exec "$(dirname "$0")/install-packages.sh" cmake make g++ pkg-config libgtest-dev libgmp-dev libmpfr-dev libvterm-dev tmux \
  mandoc lintian dpkg-dev librsvg2-bin libxml2-utils libpng-dev libboost-dev
