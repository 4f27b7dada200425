#!/bin/sh
# Whole-process benchmarks: builds velmoras and its benchmark programs (Release, in build-bench/ or
# $BENCH_BUILD), then measures side by side in one run, with files as standard input and output:
#   (a) a one-rectangle run against a minimal C program that writes the title line;
#   (b) the largest section the node store holds (one area of 32766 nodes) against a plain C program
#       that reads the same answers with stdio and writes the same transcript bytes, and, when
#       ../shared/bench is there, against its floor.c (stdio, strtof, printf, long double products:
#       what reading, integrating and writing cost without the exact arithmetic), with its input
#       ../shared/bench/largest_input.py (a circle of 32766 nodes);
#   (c) the peak resident memory of each pair.
# Then the in-process benchmarks (micro_bench). The machine's load average is printed before and
# after: on a busy machine both times of a pair grow and their ratio shrinks toward 1.
# Usage: bench/run.sh [runs]   (default 21 runs)
# Environment: BENCH_BUILD (build directory, default build-bench), MICRO=0 to leave out micro_bench,
# SHARED_BENCH (where floor.c and largest_input.py are, default ../shared/bench).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BENCH_BUILD:-build-bench}
RUNS=${1:-21}
JOBS=$(nproc 2>/dev/null || echo 2)
SHARED=${SHARED_BENCH:-../shared/bench}  # the yardsticks beside the repository

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVELMORAS_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target velmoras micro_bench baseline_title baseline_transcript measure >/dev/null
B=$BUILD/bench
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmoras-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

printf '1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r' > "$WORK/rectangle.in"
bench/largest_section.sh > "$WORK/largest.in"
if [ -f "$SHARED/floor.c" ] && [ -f "$SHARED/largest_input.py" ]; then
  ${CC:-cc} -O2 -o "$WORK/floor" "$SHARED/floor.c"
  python3 "$SHARED/largest_input.py" > "$WORK/circle.in"
fi

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $JOBS processors"
echo "== (a) one rectangle, redirected streams, against a C program writing the title line"
"$B/measure" "$RUNS" "$WORK/rectangle.in" "$WORK" velmoras "$BUILD/velmoras" baseline_title "$B/baseline_title"
echo
echo "== (b) largest section (one area of 32766 nodes, $(wc -c < "$WORK/largest.in") bytes of answers), against a plain C program"
"$B/measure" -s "$RUNS" "$WORK/largest.in" "$WORK" velmoras "$BUILD/velmoras" baseline_transcript "$B/baseline_transcript"
if [ -x "$WORK/floor" ]; then
  echo
  echo "== (b) the circle of 32766 nodes ($(wc -c < "$WORK/circle.in") bytes of answers), against $SHARED/floor.c and the plain C program"
  "$B/measure" "$RUNS" "$WORK/circle.in" "$WORK" velmoras "$BUILD/velmoras" floor "$WORK/floor"
  "$B/measure" -s "$RUNS" "$WORK/circle.in" "$WORK" velmoras "$BUILD/velmoras" baseline_transcript "$B/baseline_transcript"
fi
echo "(c) peak memory: the 'peak' columns and ratios above"
echo "targets: (a) time at most 1.3x, (b) time at most 1.5x the floor and below the plain C program, (c) peak memory at most 1.2x"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "${MICRO:-1}" != 0 ]; then
  echo
  echo "== in-process benchmarks"
  "$B/micro_bench" --benchmark_min_time=0.2
fi
