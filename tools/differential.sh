#!/usr/bin/env bash
# The differential check: the same answers given to the program built for different CPUs must give
# byte-identical transcripts.
#   tools/differential.sh CASES REFERENCE NAME=COMMAND...
# CASES is a folder of answer files (*.in, tools/differential_sections.py writes them); REFERENCE runs
# the reference program (the native x86-64 build); each NAME=COMMAND runs another build (for example
# "aarch64=qemu-aarch64 build-cross/aarch64/build/velmoras"). Transcripts go to CASES/NAME/; the
# check prints the count of cases and of differences for each build and fails on any difference.
set -euo pipefail
cases="$1"
reference="$2"
shift 2
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# run OUT_FOLDER COMMAND: every case through COMMAND, each in a session of its own (no terminal).
run() {
  local out="$1" command="$2"
  mkdir -p "$out"
  find "$cases" -maxdepth 1 -name '*.in' -printf '%f\n' |
    OUT="$out" COMMAND="$command" CASES="$cases" xargs -P "$jobs" -I{} \
      sh -c 'setsid $COMMAND < "$CASES/$1" > "$OUT/$1.out" 2>&1 || true' run {}
}

run "$cases/reference" "$reference"
total="$(find "$cases" -maxdepth 1 -name '*.in' | wc -l)"
status=0
for build in "$@"; do
  name="${build%%=*}"
  run "$cases/$name" "${build#*=}"
  differences=0
  for f in "$cases"/reference/*.out; do
    if ! cmp -s "$f" "$cases/$name/$(basename "$f")"; then
      differences=$((differences + 1))
      [ "$differences" -le 5 ] && echo "  differs: $(basename "$f" .out)"
    fi
  done
  echo "differential check, $name: $total cases, $differences differences"
  [ "$differences" -eq 0 ] || status=1
done
exit "$status"
