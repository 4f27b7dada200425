#!/usr/bin/env bash
# make test-cross: for each other CPU, the program and its tests built with Debian's cross compiler
# and run under qemu user mode, the Power digest compared with the native builds' digests, and then
# the differential check of transcripts against the native x86-64 program.
#   tools/test-cross.sh NATIVE_BUILD SOFT_BUILD [CPU...]
# NATIVE_BUILD is the x87 build's folder, SOFT_BUILD the x86-64 software Extended's; each holds
# velmoras and power_digest. The CPUs (by default all of them, or $CPUS):
#   aarch64 s390x ppc64el mips64el riscv64
# $PROGRAM_ONLY names CPUs whose suite is left out: there, as on riscv64, the program and the digest
# alone are built, and the digest and the differential check are the tests (a lighter run for CI).
# Installs what is missing (tools/install-cross-deps.sh). Builds go to build-cross/<cpu>/build.
#
# Under emulation every case costs some ten times its native time, so the random checks draw a tenth
# of their cases there (VELMORAS_TEST_SHRINK=10); the long checks stay native (make long). riscv64
# has no packages of the test libraries in Debian 12: there the program and the digest alone are
# built, and the digest and the differential check are its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
native="$1"
soft="$2"
shift 2
cpus=("$@")
if [ ${#cpus[@]} -eq 0 ]; then
  read -r -a cpus <<<"${CPUS:-aarch64 s390x ppc64el mips64el riscv64}"
fi
root="$PWD/build-cross"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# A CPU's GNU triplet (and toolchain file), its Debian architecture, whether the target has the test
# libraries ("suite") or not ("program"), and the emulator's command (as in the toolchain file).
target_of() {
  case "$1" in
    aarch64)  echo "aarch64-linux-gnu arm64 suite qemu-aarch64" ;;
    s390x)    echo "s390x-linux-gnu s390x suite qemu-s390x" ;;
    ppc64el)  echo "powerpc64le-linux-gnu ppc64el suite qemu-ppc64le" ;;
    mips64el) echo "mips64el-linux-gnuabi64 mips64el suite qemu-mips64el -cpu MIPS64R2-generic" ;;
    riscv64)  echo "riscv64-linux-gnu riscv64 program qemu-riscv64" ;;
    *) echo "test-cross: unknown CPU $1 (aarch64 s390x ppc64el mips64el riscv64)" >&2; return 2 ;;
  esac
}
for cpu in "${cpus[@]}"; do target_of "$cpu" >/dev/null; done

echo "== the native digests"
mkdir -p "$root"
"$native/power_digest" > "$root/native-digest"
"$soft/power_digest" | diff -u --label x86-64 --label x86-64-soft-extended "$root/native-digest" -

builds=()
failed=()
for cpu in "${cpus[@]}"; do
  read -r triplet arch kind qemu <<<"$(target_of "$cpu")"
  dir="$root/$cpu"
  echo "== $cpu: install, build, run under $qemu"
  tools/install-cross-deps.sh "$arch" "$dir/sysroot"
  case " ${PROGRAM_ONLY:-} " in *" $cpu "*) kind=program ;; esac
  testing=OFF
  [ "$kind" = suite ] && testing=ON
  cmake -S . -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triplet.cmake" \
    -DVELMORAS_SYSROOT="$dir/sysroot" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=$testing -DVELMORAS_WERROR=ON
  cmake --build "$dir/build" -j "$jobs"
  cmake --build "$dir/build" --target power_digest -j "$jobs"
  if [ "$kind" = suite ]; then
    VELMORAS_TEST_SHRINK=10 ctest --test-dir "$dir/build" --label-exclude long --output-on-failure -j "$jobs" ||
      failed+=("$cpu: the suite")
  fi
  echo "-- $cpu: the Power digest"
  if ! $qemu -L "/usr/$triplet" "$dir/build/power_digest" |
       diff -u --label x86-64 --label "$cpu" "$root/native-digest" -; then
    failed+=("$cpu: the Power digest")
  fi
  builds+=("$cpu=$qemu $dir/build/velmoras")
done

echo "== the differential check: 3000 random sections and the typed-line forms"
rm -rf "$root/differential"
python3 tools/differential_sections.py "$root/differential" 3000
tools/differential.sh "$root/differential" "$native/velmoras" "x86-64-soft-extended=$soft/velmoras" "${builds[@]}" ||
  failed+=("the differential check")

if [ ${#failed[@]} -gt 0 ]; then
  printf 'test-cross: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test-cross: ${cpus[*]}: every suite passed, every digest equal to the native one"
