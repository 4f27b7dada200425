#!/usr/bin/env bash
# Coverage-guided fuzzing of the program's input under AddressSanitizer and UndefinedBehaviorSanitizer:
# configures build-fuzz with clang, builds the libFuzzer targets of fuzz/ and draw/ and runs each for a
# bounded time, then prints the executions and findings of each.
#
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
#
# The seed corpus in fuzz/corpus/<target>/ is read and left as it is; what the runs learn goes to
# build-fuzz/corpus/<target>/ and is reused by the next run. A finding is kept as
# build-fuzz/findings/<target>/crash-*, leak-* or timeout-*; replay it with
#   build-fuzz/fuzz/<target>_fuzz build-fuzz/findings/<target>/<file>
# The exit status is 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scan_number line_input program draw)
build=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)

# The longest input of each target (bytes): past a few typed lines nothing new is reached, and the
# program target refuses more than 4096 bytes anyway.
declare -A max_len=([scan_number]=512 [line_input]=1024 [program]=4096 [draw]=4096)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORAS_FUZZ=ON -DVELMORAS_STATIC=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}" -j "$jobs" >/dev/null

found=0
summary=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$corpus" "$findings"
  echo "== $target: ${seconds}s"
  status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/${target}_fuzz" "$corpus" "fuzz/corpus/$target" \
      -dict=fuzz/velmoras.dict -max_total_time="$seconds" -max_len="${max_len[$target]}" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
  artifacts=$(grep -c '^artifact_prefix\|Test unit written to' "$log" || true)
  if [ "$status" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
    found=1
    summary+=("$target: ${runs:-?} executions, ${coverage:-cov: ?}, FOUND a defect (status $status), see $log")
    grep -E 'ERROR|runtime error|check failed|Test unit written|SUMMARY' "$log" | head -20 || true
  else
    summary+=("$target: ${runs:-?} executions, ${coverage:-cov: ?}, nothing found")
  fi
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$found"
