#!/usr/bin/env bash
# make test-cross: the default suite (not the long checks) built for aarch64 and s390x and run under
# qemu user mode, then the differential check of transcripts against the native x86-64 program.
#   tools/test-cross.sh NATIVE_PROGRAM SOFT_PROGRAM
# NATIVE_PROGRAM is the x87 build, SOFT_PROGRAM the x86-64 build with the software Extended. Installs
# what is missing (tools/install-cross-deps.sh). Builds go to build-cross/<cpu>/build.
#
# Under emulation every case costs some ten times its native time, so the random checks draw a tenth
# of their cases there (VELMORAS_TEST_SHRINK=10); the long checks stay native (make long).
set -euo pipefail
cd "$(dirname "$0")/.."
native="$1"
soft="$2"
root="$PWD/build-cross"
jobs="$(nproc 2>/dev/null || echo 2)"
targets=("aarch64-linux-gnu arm64 qemu-aarch64" "s390x-linux-gnu s390x qemu-s390x")

builds=()
for target in "${targets[@]}"; do
  read -r triplet arch qemu <<<"$target"
  cpu="${triplet%%-*}"
  dir="$root/$cpu"
  echo "== $cpu: install, build, run the default suite under $qemu"
  tools/install-cross-deps.sh "$arch" "$dir/sysroot"
  cmake -S . -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triplet.cmake" \
    -DVELMORAS_SYSROOT="$dir/sysroot" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVELMORAS_WERROR=ON
  cmake --build "$dir/build" -j "$jobs"
  VELMORAS_TEST_SHRINK=10 ctest --test-dir "$dir/build" --label-exclude long --output-on-failure -j "$jobs"
  builds+=("$cpu=$qemu $dir/build/velmoras")
done

echo "== the differential check: 3000 random sections and the typed-line forms"
rm -rf "$root/differential"
python3 tools/differential_sections.py "$root/differential" 3000
tools/differential.sh "$root/differential" "$native" "x86-64-soft-extended=$soft" "${builds[@]}"
