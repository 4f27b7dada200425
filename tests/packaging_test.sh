#!/usr/bin/env bash
# The installed program: `packaging_test.sh install BUILD DRAW` installs the build into a temporary
# prefix with cmake --install; `packaging_test.sh package BUILD DRAW` makes the Debian package with
# CPack into a temporary folder, checks its name and fields, unpacks it with dpkg-deb -x and has
# lintian check it (no error). Either way the installed velmoras then runs a whole transcript,
# compared byte for byte. DRAW is 1 when the build has velmoras-draw, which must then be there too.
set -euo pipefail
mode=$1 build=$2 draw=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The rectangle 4 by 3 through the installed program, both streams redirected.
check_transcript() {
  local program=$1
  local expected actual
  expected=$(printf '%s\r\n' "PROGRAMA PARA EL CALCULO DE VELMORAS" "NUMERO DE AREAS" "? 1" \
    "# NUDOS DEL AREA 1 " "? 4" "PESO AREA MACIZA=1,PESO AREA HUECA=-1" "PESO DEL AREA 1 " "? 1" \
    "COORDENADAS EN SENTIDO ANTIHORARIO" \
    "COORDENADA X NUDO# 1 " "? 0" "COORDENADA Y NUDO# 1 " "? 0" \
    "COORDENADA X NUDO# 2 " "? 4" "COORDENADA Y NUDO# 2 " "? 0" \
    "COORDENADA X NUDO# 3 " "? 4" "COORDENADA Y NUDO# 3 " "? 3" \
    "COORDENADA X NUDO# 4 " "? 0" "COORDENADA Y NUDO# 4 " "? 3" \
    "AREA= 12 " "X CENTROIDE 2 " "Y CENTROIDE 1.5 " "IX= 9 " "IY= 16 " "IXY= 0 " | od -c)
  actual=$(printf '1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r' | "$program" | od -c)
  [ "$expected" = "$actual" ] || fail "transcript of $program differs:"$'\n'"$actual"
}

# What every installed tree holds under its prefix; pages may be compressed as Debian keeps them.
check_tree() {
  local prefix=$1
  [ -x "$prefix/bin/velmoras" ] || fail "no $prefix/bin/velmoras"
  ls "$prefix"/share/man/man1/velmoras.1* >/dev/null 2>&1 || fail "no velmoras.1 under $prefix"
  [ -f "$prefix/share/doc/velmoras/README.md" ] || fail "no README under $prefix/share/doc/velmoras"
  if [ "$draw" = 1 ]; then
    [ -x "$prefix/bin/velmoras-draw" ] || fail "no $prefix/bin/velmoras-draw"
    ls "$prefix"/share/man/man1/velmoras-draw.1* >/dev/null 2>&1 || fail "no velmoras-draw.1"
    "$prefix/bin/velmoras-draw" --help >/dev/null || fail "velmoras-draw --help failed"
  fi
  check_transcript "$prefix/bin/velmoras"
}

case $mode in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    check_tree "$work/prefix"
    ;;
  package)
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    deb="$work/velmoras_${version}_$(dpkg --print-architecture).deb"
    cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
    [ -f "$deb" ] || fail "no $(basename "$deb"); CPack made: $(ls "$work")"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
    [ "$(dpkg-deb -f "$deb" Section)" = math ] || fail "section is not math"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
    [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no long description"
    dpkg-deb -x "$deb" "$work/root"
    # The dependencies are computed: none for the statically linked velmoras alone, the C and C++
    # libraries for a dynamically linked build (the sanitizers' build is one).
    depends=$(dpkg-deb -f "$deb" Depends)
    if readelf -lW "$work/root/usr/bin/velmoras" | grep -q 'program interpreter'; then
      [[ $depends == *libc6* ]] || fail "a dynamically linked program without its libraries: [$depends]"
    elif [ "$draw" = 0 ]; then
      [ -z "$depends" ] || fail "dependencies of a static program: $depends"
    fi
    check_tree "$work/root/usr"
    lintian --fail-on error "$deb" 2> >(grep -v 'root privileges' >&2) || fail "lintian reports errors"
    ;;
  *) fail "mode is install or package" ;;
esac
