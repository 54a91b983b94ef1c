#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang) and runs each for a bounded
# time: FUZZ_SECONDS each (default 60). Seeds come from fuzz/corpus/<target>;
# what the fuzzer adds stays in build-fuzz/corpus/<target>, crashing inputs in
# build-fuzz/crashes. Exits non-zero when a target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
dir=build-fuzz

# target -> longest input worth trying: a reply has at most 255 + 5 bytes, plus the entry.
declare -A max_len=(
  [fuzz_read_reply]=300
  [fuzz_entry_number]=1024
)
targets=(fuzz_read_reply fuzz_entry_number)

bash scripts/setup.sh
# The fuzz preset (clang, CO2_FUZZ=ON, build-fuzz) also configures the tests,
# built with clang by `cmake --build --preset fuzz` and run by `ctest --preset
# fuzz`; here only the fuzz targets are built.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  crashes="$dir/crashes"
  log="$dir/$t.log"
  mkdir -p "$corpus" "$crashes"
  echo "== $t: ${seconds} s"
  rc=0
  "$dir/fuzz/$t" "$corpus" "fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len="${max_len[$t]}" -print_final_stats=1 \
    -artifact_prefix="$crashes/$t-" >"$log" 2>&1 || rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  per_sec=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  units=$(ls "$corpus" | wc -l)
  echo "   executions: ${execs:-?}, per second: ${per_sec:-?}, corpus: $units inputs"
  if [ "$rc" -ne 0 ]; then
    echo "   CRASH (exit $rc); input and report:"
    grep -E '^(==[0-9]+==|SUMMARY|.*invariant broken|.*runtime error|artifact_prefix|Test unit written)' "$log" | head -20 | sed 's/^/   /' || true
    failed+=("$t")
  else
    echo "   no crash"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Crashed: ${failed[*]} (logs in $dir/<target>.log)" >&2
  exit 1
fi
