#!/usr/bin/env bash
# make test-windows: the Windows build (build-windows/, mingw-w64) checked under wine:
#   tools/test-windows.sh NATIVE_PROGRAM [WINDOWS_BUILD]
# 1. the unit tests built for Windows (those that need no GMP or MPFR), run under wine by ctest;
# 2. the transcript tests of the Linux suite (tests/transcript_test beside NATIVE_PROGRAM) with
#    velmoras.exe under wine as the program; a run that fails is run once more, as wine may have
#    started a case that wrote nothing;
# 3. a few runs on the streams and the environment (NO87, a Ctrl-Z, CR LF, a full device) compared
#    with the Linux program's;
# 4. the differential check: 3000 random sections and the typed-line forms given to velmoras.exe
#    and to NATIVE_PROGRAM (this machine's Linux build) must give byte-identical transcripts and the
#    same exit status. Wine now and then starts a process that writes nothing at all when several
#    run at once: such a case is run once more, and the retries are counted;
# 5. the console dialogue on wine's own console, driven from tmux (tests/windows_console_smoke.sh);
# 6. the Power digest of the Windows build equal to that of the Linux build beside NATIVE_PROGRAM:
#    Power's own bits, which a transcript may not reach.
# Wine runs in a prefix of its own under the build (WINEPREFIX), with one wineserver for the checks.
set -euo pipefail
cd "$(dirname "$0")/.."
native="$1"
build="$(realpath -m "${2:-build-windows}")"
jobs="${JOBS:-4}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install wine's .NET or HTML engine
export WINEPREFIX="${WINEPREFIX:-$build/wine}"
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true  # one may be running for this prefix already
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit >/dev/null 2>&1 || true  # makes the prefix on the first run

"$(dirname "$native")/power_digest" > "$build/linux-power-digest"

echo "== the unit tests under wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

echo "== the transcript tests, velmoras.exe under wine"
transcripts() {
  VELMORAS_PROGRAM_UNDER_TEST="$build/velmoras.exe" VELMORAS_WRAPPER=wine \
    "$(dirname "$native")/tests/transcript_test" > "$build/transcript_test.log" 2>&1
}
if ! transcripts; then
  grep -E '^\[  FAILED  \]|typed \[' "$build/transcript_test.log" | head -5
  echo "transcript tests: a failure, run once more"
  if ! transcripts; then
    cat "$build/transcript_test.log"
    exit 1
  fi
fi
grep -E '^\[  PASSED  \]' "$build/transcript_test.log"

echo "== the streams and the environment, against $native"
# Each case: the environment, the answers (printf's escapes) and where standard output goes; standard
# output and the exit status must be the Linux program's.
rectangle='1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r'
stream_cases=(
  "NO87=  word|$rectangle|file"          # written before the title, less the leading blanks
  "NO87=   |$rectangle|file"             # blanks only: nothing
  "no87=word|$rectangle|file"            # the name is NO87 exactly
  "NO87X=word|$rectangle|file"
  "|1\r3\r1\r0\r0\x1a\r4\r0\r0\r3\r|file"  # a Ctrl-Z in the answers ends nothing
  "|1\r\n3\r\n1\r\n0\r\n0\r\n4\r\n0\r\n0\r\n3\r\n|file"  # CR LF line ends
  "|1\r4\r|file"                         # the input ends before the section does
  "|$rectangle|/dev/full"                # output lost: told on standard error, status 1
)
# (A stream the process starts without is left out: wine gives it a handle of its own making, a disk
# file that fails to read and a pipe that fails to write, where Windows gives none.)
stream_differences=0
for c in "${stream_cases[@]}"; do
  IFS='|' read -r environment answers output <<<"$c"
  for side in linux windows; do
    command=()
    [ -n "$environment" ] && command=(env "$environment")
    if [ "$side" = windows ]; then command+=(wine "$build/velmoras.exe"); else command+=("$native"); fi
    status=0
    case "$output" in
      file) printf "$answers" | "${command[@]}" > "$build/stream.$side" 2>/dev/null || status=$? ;;
      *) printf "$answers" | "${command[@]}" > "$output" 2>/dev/null || status=$?
         : > "$build/stream.$side" ;;
    esac
    echo "status $status" >> "$build/stream.$side"
  done
  if ! cmp -s "$build/stream.linux" "$build/stream.windows"; then
    stream_differences=$((stream_differences + 1))
    echo "  differs: [$c]"
  fi
done
echo "streams and environment: ${#stream_cases[@]} cases, $stream_differences differences"
[ "$stream_differences" -eq 0 ]

echo "== the differential check against $native"
cases="$build/differential"
rm -rf "$cases"
python3 tools/differential_sections.py "$cases" 3000
# run OUT COMMAND...: every case through the command, its standard output in OUT/NAME.out and its
# exit status in OUT/NAME.status.
run() {
  local out="$1"
  shift
  mkdir -p "$out"
  find "$cases" -maxdepth 1 -name '*.in' -printf '%f\n' |
    OUT="$out" CASES="$cases" xargs -P "$jobs" -I{} \
      sh -c 'status=0; "$@" < "$CASES/$0" > "$OUT/$0.out" 2>/dev/null || status=$?;
             echo "$status" > "$OUT/$0.status"' {} "$@"
}
run "$cases/linux" "$native"
run "$cases/windows" wine "$build/velmoras.exe"
total=0 differences=0 retries=0
for reference in "$cases"/linux/*.out; do
  name="$(basename "$reference" .out)"
  total=$((total + 1))
  result="$cases/windows/$name.out"
  if [ ! -s "$result" ] && [ -s "$reference" ]; then  # wine wrote nothing: once more, alone
    retries=$((retries + 1))
    status=0
    wine "$build/velmoras.exe" < "$cases/$name" > "$result" 2>/dev/null || status=$?
    echo "$status" > "$cases/windows/$name.status"
  fi
  if ! cmp -s "$reference" "$result" ||
     ! cmp -s "$cases/linux/$name.status" "$cases/windows/$name.status"; then
    differences=$((differences + 1))
    [ "$differences" -le 5 ] && echo "  differs: $name"
  fi
done
echo "differential check, windows under wine: $total cases, $differences differences" \
     "($retries retried after an empty start)"
[ "$differences" -eq 0 ]

echo "== the console dialogue on wine's console, from tmux"
tests/windows_console_smoke.sh "$build/velmoras.exe" "$native"

echo "== the Power digest against the Linux build's"
if wine "$build/power_digest.exe" | diff -u --label linux --label windows "$build/linux-power-digest" -; then
  echo "Power digest: the same as the Linux build's"
else
  echo "Power digest: differs from the Linux build's (above)"
  exit 1
fi
