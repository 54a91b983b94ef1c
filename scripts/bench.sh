#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench), runs them all and prints the
# figures; they are also written to bench/results/latest.txt. Takes about
# three and a half minutes. BENCH_POLLS=200 makes a quick run (figures less steady).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-bench
polls="${BENCH_POLLS:-1200}"
runs="${BENCH_STARTS:-20}"
results=bench/results/latest.txt

build_log="$(mktemp)"
if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
       && cmake --build "$dir" --target co2sim polling_bench mbpoll_bench startup_bench startup_window startup_empty; \
     } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  rm -f "$build_log"
  exit 1
fi
rm -f "$build_log"

export CO2SIM="$PWD/$dir/tools/co2sim/co2sim"
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
fi
raw="$(mktemp)"
trap 'rm -f "$raw" "$raw".*' EXIT

# The tool and mbpoll poll at the same time, each its own simulated sensor:
# separate processes on separate cores, and half the waiting.
for baud in 9600 19200; do
  echo "polling at $baud baud: $polls polls of co2tool and of mbpoll ..." >&2
  "$dir/bench/polling_bench" --baud "$baud" --ticks "$polls" --interval 50 --turnaround 2 >"$raw.tool" &
  tool=$!
  "$dir/bench/mbpoll_bench" --baud "$baud" --polls "$polls" --interval 50 --turnaround 2 >"$raw.mbpoll" &
  mbpoll=$!
  wait "$tool"
  wait "$mbpoll"
  cat "$raw.tool" "$raw.mbpoll" >>"$raw"
done
# Where the tool's CPU time goes: the same polling with replies in one piece
# (one wake-up per reply instead of one per byte) and with the window never
# shown (nothing painted). Shorter runs, side by side.
breakdown=$(( polls < 300 ? polls : 300 ))
echo "CPU breakdown at 9600 baud: $breakdown polls each ..." >&2
pids=()
for switches in "--line-timing 0" "--shown 0" "--line-timing 0 --shown 0"; do
  # shellcheck disable=SC2086
  "$dir/bench/polling_bench" --baud 9600 --ticks "$breakdown" $switches >"$raw.${#pids[@]}" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"
  cat "$raw.$i" >>"$raw"
done

echo "start-up: $runs starts of each program ..." >&2
"$dir/bench/startup_bench" --runs "$runs" >>"$raw" 2>/dev/null

declare -A v
while read -r scenario metric _ value _; do
  v["$scenario $metric"]="$value"
done <"$raw"
fmt() { printf "%.${2:-1}f" "${v[$1]:-nan}"; }
ratio() { awk -v a="${v[$1]:-0}" -v b="${v[$2]:-0}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }

{
  echo "co2tool benchmarks, $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -m), Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6)"
  echo
  echo "Polling every 50 ms, $polls polls, co2sim --line-timing --turnaround 2 (offscreen window)"
  printf "%-30s %10s %10s %10s %10s\n" "" "tool 9600" "mbpoll" "tool 19200" "mbpoll"
  row() {  # label, metric for the tool, metric for mbpoll, decimals
    printf "%-30s %10s %10s %10s %10s\n" "$1" \
      "$(fmt "tool@9600 $2" "$4")" "$(fmt "mbpoll@9600 $3" "$4")" \
      "$(fmt "tool@19200 $2" "$4")" "$(fmt "mbpoll@19200 $3" "$4")"
  }
  row "requests sent" requests_sent requests_sent 0
  row "replies decoded" replies_decoded replies_decoded 0
  row "decoded / request" decoded_per_request decoded_per_request 3
  row "poll period median (ms)" tick_period_median request_period_median 2
  row "poll period p99 (ms)" tick_period_p99 request_period_p99 2
  row "CPU per 1000 polls (ms)" cpu_per_1000_polls cpu_per_1000_polls 0
  printf "%-30s %21s %21s\n" "CPU ratio tool / mbpoll" \
    "$(ratio "tool@9600 cpu_per_1000_polls" "mbpoll@9600 cpu_per_1000_polls")" \
    "$(ratio "tool@19200 cpu_per_1000_polls" "mbpoll@19200 cpu_per_1000_polls")"
  echo
  echo "Tool CPU per 1000 polls at 9600 baud (ms), $breakdown-poll runs for the variants"
  printf "%-30s %10s\n" "as above (byte by byte, shown)" "$(fmt "tool@9600 cpu_per_1000_polls" 0)"
  printf "%-30s %10s\n" "replies in one piece" "$(fmt "tool@9600-one-piece cpu_per_1000_polls" 0)"
  printf "%-30s %10s\n" "window not shown" "$(fmt "tool@9600-hidden cpu_per_1000_polls" 0)"
  printf "%-30s %10s\n" "one piece, not shown" "$(fmt "tool@9600-one-piece-hidden cpu_per_1000_polls" 0)"
  echo
  echo "Reply to display: sim's last reply byte written -> value boxes hold the texts (ms)"
  printf "%-30s %21s %21s\n" "" "9600" "19200"
  printf "%-30s %21s %21s\n" "replies measured" "$(fmt "tool@9600 reply_to_display_samples" 0)" "$(fmt "tool@19200 reply_to_display_samples" 0)"
  printf "%-30s %21s %21s\n" "left unmatched" "$(fmt "tool@9600 reply_to_display_unmatched" 0)" "$(fmt "tool@19200 reply_to_display_unmatched" 0)"
  printf "%-30s %21s %21s\n" "median" "$(fmt "tool@9600 reply_to_display_median" 3)" "$(fmt "tool@19200 reply_to_display_median" 3)"
  printf "%-30s %21s %21s\n" "p99" "$(fmt "tool@9600 reply_to_display_p99" 3)" "$(fmt "tool@19200 reply_to_display_p99" 3)"
  printf "%-30s %21s %21s\n" "tick -> display median" "$(fmt "tool@9600 tick_to_display_median" 2)" "$(fmt "tool@19200 tick_to_display_median" 2)"
  echo
  echo "Start-up, offscreen, median of $runs starts each (process start -> first frame painted)"
  printf "%-30s %10s %10s %10s\n" "" "tool" "empty" "ratio"
  printf "%-30s %10s %10s %10s\n" "to main() (ms)" "$(fmt "startup.tool start_to_main_median")" "$(fmt "startup.empty start_to_main_median")" \
    "$(ratio "startup.tool start_to_main_median" "startup.empty start_to_main_median")"
  printf "%-30s %10s %10s %10s\n" "to window constructed (ms)" "$(fmt "startup.tool start_to_built_median")" "$(fmt "startup.empty start_to_built_median")" \
    "$(ratio "startup.tool start_to_built_median" "startup.empty start_to_built_median")"
  printf "%-30s %10s %10s %10s\n" "to first expose (ms)" "$(fmt "startup.tool start_to_expose_median")" "$(fmt "startup.empty start_to_expose_median")" \
    "$(ratio "startup.tool start_to_expose_median" "startup.empty start_to_expose_median")"
  printf "%-30s %10s %10s %10s\n" "to first frame painted (ms)" "$(fmt "startup.tool start_to_painted_median")" "$(fmt "startup.empty start_to_painted_median")" \
    "$(ratio "startup.tool start_to_painted_median" "startup.empty start_to_painted_median")"
  printf "%-30s %10s %10s %10s\n" "peak memory (MiB)" \
    "$(awk -v k="${v[startup.tool peak_memory_median]:-0}" 'BEGIN{printf "%.1f", k/1024}')" \
    "$(awk -v k="${v[startup.empty peak_memory_median]:-0}" 'BEGIN{printf "%.1f", k/1024}')" \
    "$(ratio "startup.tool peak_memory_median" "startup.empty peak_memory_median")"
  echo
  echo "All figures:"
  cat "$raw"
} | tee "$results"
