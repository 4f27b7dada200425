#!/usr/bin/env bash
# The Debian package as Debian builds packages: a build folder of its own, the programs linked with
# the system's shared libraries and compiled with dpkg-buildflags' flags (hardened: PIE, RELRO,
# bind-now, fortify, stack protector), installed under /usr and packed by CPack, with the
# dependencies dpkg-shlibdeps finds.
#
#   packaging/build-deb.sh BUILD OUT [JOBS]
#
# BUILD is the package's build folder (made when missing, built again as the sources change), OUT
# the folder that receives velmoras_<version>_<arch>.deb. The maintainer field is
# VELMORAS_MAINTAINER from the environment when it is set.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$1 out=$2 jobs=${3:-2}

cd "$source"  # the file-prefix map of the flags is this folder
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The preprocessor's flags (fortify) go with the compiler's, as Debian's own CMake builds have them.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
settings=(-DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DVELMORAS_STATIC=OFF
          "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
if [ -n "${VELMORAS_MAINTAINER:-}" ]; then
  settings+=("-DVELMORAS_MAINTAINER=$VELMORAS_MAINTAINER")
fi
cmake -S "$source" -B "$build" "${settings[@]}" >/dev/null
cmake --build "$build" --target installed_programs -j "$jobs" >/dev/null
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p'
