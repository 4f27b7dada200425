#!/usr/bin/env bash
# Installs what building and running the tests for another CPU needs, when missing:
#   tools/install-cross-deps.sh ARCH SYSROOT
# ARCH is a Debian architecture (arm64, s390x, ppc64el, mips64el, riscv64). The cross compiler and qemu user mode come from the
# host's own packages; the target's test libraries (static GoogleTest, GMP, MPFR, libvterm, and the
# C library's gconv modules for the glyph test) are downloaded as the target's .deb files and unpacked
# into SYSROOT. The host's package database is never told of the other architecture: apt reads the
# target's package lists into SYSROOT/apt alone.
set -euo pipefail
arch="$1"
sysroot="$2"
case "$arch" in
  arm64) triplet=aarch64-linux-gnu ;;
  s390x) triplet=s390x-linux-gnu ;;
  ppc64el) triplet=powerpc64le-linux-gnu ;;
  mips64el) triplet=mips64el-linux-gnuabi64 ;;
  riscv64) triplet=riscv64-linux-gnu ;;
  *) echo "install-cross-deps: unknown architecture $arch" >&2; exit 2 ;;
esac
here="$(cd "$(dirname "$0")" && pwd)"
"$here/install-packages.sh" cmake make python3 qemu-user "g++-$triplet"
# Debian 12 has no riscv64 packages of the test libraries: the compiler and its C library are all
# that the program and the Power digest need there.
[ "$arch" = riscv64 ] && { mkdir -p "$sysroot"; exit 0; }

packages=(libgtest-dev libgmp-dev libgmp10 libgmpxx4ldbl libmpfr-dev libmpfr6 libvterm-dev libvterm0
          libpng-dev libpng16-16 zlib1g-dev zlib1g libc6)
# The stamp holds the list the sysroot was made from: a longer list unpacks again.
stamp="$sysroot/.unpacked"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]}" ] && exit 0
echo "unpacking the $arch test libraries into $sysroot"
mkdir -p "$sysroot/apt/lists/partial" "$sysroot/apt/cache/archives/partial" "$sysroot/debs"
apt_options=(
  -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
  -o "Dir::State::Lists=$sysroot/apt/lists" -o "Dir::Cache=$sysroot/apt/cache"
  -o "Dir::State::Status=/dev/null" -o Debug::NoLocking=1
)
apt-get "${apt_options[@]}" update -qq
(cd "$sysroot/debs" && apt-get "${apt_options[@]}" download "${packages[@]/%/:$arch}")
for deb in "$sysroot"/debs/*.deb; do
  dpkg-deb -x "$deb" "$sysroot"
done
echo "${packages[*]}" > "$stamp"
