#!/usr/bin/env bash
# The installed programs, two ways:
#   packaging_test.sh install BUILD DRAW  installs the build into a temporary prefix (stripped, as
#       make install does), checks the tree, then make uninstall's script takes it all away again;
#   packaging_test.sh package BUILD DRAW  makes the Debian package as make package does (in its own
#       build folder BUILD/deb: dynamically linked, hardened), checks its fields, links and
#       hardening, unpacks it with dpkg-deb -x and has lintian check it: not one tag at
#       --pedantic -I -E (but for spelling hints that lintian finds in machine code).
# Either way the installed velmoras runs a whole transcript and every example, byte for byte as the
# build's own program, and its --version answers. DRAW is 1 when the build has velmoras-draw.
set -euo pipefail
mode=$1 build=$2 draw=$3
source=$(cd "$(dirname "$0")/.." && pwd)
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

# The programs without their symbols. (Whole outputs are read: a reader that stops early would fail
# the pipe.)
check_stripped() {
  local program
  for program; do
    ! readelf -SW "$program" | grep -F .symtab >/dev/null || fail "$program is not stripped"
  done
}

# The installed README as a user reads it: every relative link leads to an installed file, and no
# path into a build folder.
check_readme() {
  local doc=$1 target
  ! grep -n 'build/' "$doc/README.md" || fail "the installed README names build/ paths"
  while IFS= read -r target; do
    case $target in http*|\#*) continue ;; esac
    [ -e "$doc/$target" ] || fail "the installed README links to $target, which is not installed"
  done < <(grep -oE '\]\([^)]+\)' "$doc/README.md" | sed 's/^](//; s/)$//; s/#.*//')
}

# What every installed tree holds under its prefix; pages may be compressed as Debian keeps them.
check_tree() {
  local prefix=$1
  local doc=$prefix/share/doc/velmoras example
  [ -x "$prefix/bin/velmoras" ] || fail "no $prefix/bin/velmoras"
  ls "$prefix"/share/man/man1/velmoras.1* >/dev/null 2>&1 || fail "no velmoras.1 under $prefix"
  [ -f "$doc/README.md" ] || fail "no README under $doc"
  check_readme "$doc"
  [ "$("$prefix/bin/velmoras" --version)" = "$("$build/velmoras" --version)" ] || fail "--version"
  check_transcript "$prefix/bin/velmoras"
  for example in "$source"/examples/*.txt; do
    [ -f "$doc/examples/${example##*/}" ] || fail "${example##*/} is not installed"
    cmp -s <("$prefix/bin/velmoras" < "$doc/examples/${example##*/}") \
           <("$build/velmoras" < "$example") ||
      fail "the installed program's transcript of ${example##*/} is not the build's"
  done
  if [ "$draw" = 1 ]; then
    [ -x "$prefix/bin/velmoras-draw" ] || fail "no $prefix/bin/velmoras-draw"
    ls "$prefix"/share/man/man1/velmoras-draw.1* >/dev/null 2>&1 || fail "no velmoras-draw.1"
    "$prefix/bin/velmoras-draw" --help >/dev/null || fail "velmoras-draw --help failed"
    [ "$("$prefix/bin/velmoras-draw" --version)" = "$("$build/velmoras-draw" --version)" ] ||
      fail "velmoras-draw --version"
    check_stripped "$prefix/bin/velmoras-draw"
  fi
  check_stripped "$prefix/bin/velmoras"
}

case $mode in
  install)
    cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
    check_tree "$work/prefix"
    [ -f "$work/prefix/share/doc/velmoras/LICENSE" ] || fail "no LICENSE"
    touch "$work/prefix/bin/someone-elses"
    "$source/packaging/uninstall.sh" "$build" "$work/prefix" >/dev/null
    left=$(cd "$work/prefix" && find . -type f)
    [ "$left" = ./bin/someone-elses ] || fail "make uninstall left: $left"
    [ ! -e "$work/prefix/share/doc/velmoras" ] || fail "make uninstall left share/doc/velmoras"
    ;;
  package)
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    deb="$work/velmoras_${version}_$(dpkg --print-architecture).deb"
    "$source/packaging/build-deb.sh" "$build/deb" "$work" 2
    [ -f "$deb" ] || fail "no $(basename "$deb"); the package build made: $(ls "$work")"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
    [ "$(dpkg-deb -f "$deb" Section)" = math ] || fail "section is not math"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
    [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no long description"
    dpkg-deb -x "$deb" "$work/root"
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "dependencies: [$depends]"
    for program in "$work"/root/usr/bin/*; do
      has() { readelf "$1" -W "$program" | grep -E "$2" >/dev/null || fail "${program##*/}: $3"; }
      has -l 'program interpreter' "not dynamically linked"
      has -h 'Type: *DYN' "not position-independent"
      has -l GNU_RELRO "no RELRO"
      has -d BIND_NOW "not bound now"
      has --dyn-syms '_chk@' "no fortified call"
    done
    copyright=$work/root/usr/share/doc/velmoras/copyright
    grep -q '^License: Expat' "$copyright" || fail "copyright: no licence"
    # The copyright file says what the programs are linked with: each library it names, and no other
    # (the name in the copyright file, then its package).
    for library in libquadmath:libquadmath0 libstdc++:libstdc++6 libgcc:libgcc-s1 \
                   "C library:libc6"; do
      named=no linked=no
      grep -qF "${library%%:*}" "$copyright" && named=yes
      [[ $depends == *"${library#*:}"* ]] && linked=yes
      [ $named = $linked ] ||
        fail "copyright names ${library%%:*}: $named; the package depends on it: $linked"
    done
    check_tree "$work/root/usr"
    hints=$(lintian --pedantic -I -E "$deb" 2> >(grep -v 'root privileges' >&2)) ||
      fail "lintian failed: $hints"
    # A spelling hint in a compiled program is lintian reading machine code as words ("wtH with"):
    # it comes and goes with any change of the code's layout, so it is not held against the package.
    # A misspelt word in the program's own texts would show in its transcripts.
    hints=$(grep -v '^I: velmoras: spelling-error-in-binary .* \[usr/bin/velmoras\(-draw\)\?\]$' <<<"$hints" || true)
    [ -z "$hints" ] || fail "lintian: $hints"
    ;;
  *) fail "mode is install or package" ;;
esac
