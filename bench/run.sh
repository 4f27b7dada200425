#!/bin/sh
# Whole-process benchmarks: builds velmoras and its benchmark programs (Release, in build-bench/ or
# $BENCH_BUILD), then measures side by side in one run, with files as standard input and output:
#   (a) a one-rectangle run against a minimal C program that writes the title line;
#   (b) the largest section the node store holds (one area of 32766 nodes) against a plain C program
#       that reads the same answers with stdio and writes the same transcript bytes, and, when
#       ../shared/bench is there, against its floor.c (stdio, strtof, printf, long double products:
#       what reading, integrating and writing cost without the exact arithmetic), with its input
#       ../shared/bench/largest_input.py (a circle of 32766 nodes);
#   (c) the peak resident memory of each pair;
#   (d) the circle against ../shared/bench/limit.c, a near-limit C program that writes the same
#       transcript bytes on it (built static, as its header says);
#   (e) the circle with the software Extended (a second build, in $BUILD-soft) against the x87 build;
#   (f) the circle drawn on a terminal (an 80 by 25 tmux pane, bench/screen.py) against a raw cat of
#       its own transcript into the same pane, and a checksum of the pane's cells after the program
#       (characters and attributes) to compare between builds.
# Then the in-process benchmarks (micro_bench). The machine's load average is printed before and
# after: on a busy machine both times of a pair grow and their ratio shrinks toward 1.
# Usage: bench/run.sh [runs]   (default 21 runs)
# Environment: BENCH_BUILD (build directory, default build-bench), JOBS (build jobs, default all
# processors), MICRO=0 to leave out micro_bench, SHARED_BENCH (where floor.c, limit.c and
# largest_input.py are, default ../shared/bench).
set -eu
cd "$(dirname "$0")/.."
BUILD=${BENCH_BUILD:-build-bench}
RUNS=${1:-21}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
SHARED=${SHARED_BENCH:-../shared/bench}  # the yardsticks beside the repository

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVELMORAS_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target velmoras micro_bench baseline_title baseline_transcript measure >/dev/null
cmake -S . -B "$BUILD-soft" -DCMAKE_BUILD_TYPE=Release -DVELMORAS_SOFT_EXTENDED=ON >/dev/null
cmake --build "$BUILD-soft" -j "$JOBS" --target velmoras >/dev/null
B=$BUILD/bench
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmoras-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

printf '1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r' > "$WORK/rectangle.in"
bench/largest_section.sh > "$WORK/largest.in"
if [ -f "$SHARED/floor.c" ] && [ -f "$SHARED/largest_input.py" ]; then
  ${CC:-cc} -O2 -o "$WORK/floor" "$SHARED/floor.c"
  python3 "$SHARED/largest_input.py" > "$WORK/circle.in"
fi
if [ -f "$SHARED/limit.c" ] && [ -f "$WORK/circle.in" ]; then
  ${CC:-cc} -O2 -ffp-contract=off -static -DCHUNK=65536 -o "$WORK/limit" "$SHARED/limit.c"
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
if [ -x "$WORK/limit" ]; then
  echo
  echo "== (d) the circle of 32766 nodes against $SHARED/limit.c (the same transcript bytes)"
  "$B/measure" -s "$RUNS" "$WORK/circle.in" "$WORK" velmoras "$BUILD/velmoras" limit "$WORK/limit"
fi
if [ -f "$WORK/circle.in" ]; then
  echo
  echo "== (e) the circle of 32766 nodes, the software Extended against the x87 build"
  "$B/measure" -s "$RUNS" "$WORK/circle.in" "$WORK" soft "$BUILD-soft/velmoras" x87 "$BUILD/velmoras"
  if command -v tmux >/dev/null 2>&1; then
    echo
    echo "== (f) the circle drawn in an 80x25 tmux pane against a raw cat of its transcript there"
    "$BUILD/velmoras" < "$WORK/circle.in" > "$WORK/circle.transcript"
    python3 bench/screen.py "$RUNS" "$WORK" screen "'$BUILD/velmoras' < '$WORK/circle.in'" \
      cat "cat '$WORK/circle.transcript'"
    echo "the pane's cells after the program (capture-pane -e), to compare between builds: $(md5sum < "$WORK/screen.cells" | cut -d' ' -f1)"
  fi
fi
echo "(c) peak memory: the 'peak' columns and ratios above"
echo "targets: (a) time at most 1.3x, (b) time at most 1.5x the floor and below the plain C program, (c) peak memory at most 1.2x,"
echo "  (d) at most 1.5x limit.c, (e) the software Extended at most 2.5x the x87 build, (f) at most 1.3x cat"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "${MICRO:-1}" != 0 ]; then
  echo
  echo "== in-process benchmarks"
  "$B/micro_bench" --benchmark_min_time=0.2
fi
