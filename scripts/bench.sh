#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench), runs them all, and prints the
# figures: progress on stderr as it goes, the summary table last. Everything
# is written to build-bench/bench-results/latest.txt (the table, then every
# raw figure as "<scenario> <metric> = <value>").
#   BENCH_POLLS=200 scripts/bench.sh   a quick run (figures less steady)
#   BENCH_STARTS=20                    start-ups of each program on each platform
# The start-up and pixel benchmarks show the window on a virtual X server
# (Xvfb) started here and stopped at the end.
set -euo pipefail
# shellcheck source=xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
cd "$(dirname "$0")/.."
dir=build-bench
polls="${BENCH_POLLS:-1200}"
runs="${BENCH_STARTS:-20}"
breakdown=$(( polls < 300 ? polls : 300 ))
results_dir="$dir/bench-results"
results="$results_dir/latest.txt"
# Programs others keep in bench/; run when this build has them.
optional=(idle_bench soak_bench scan_bench)

say() { echo "bench: $*" >&2; }

# Up front, how long: mbpoll polls every 50 ms plus one transaction (73 ms at
# 9600 baud, 63 ms at 19200), the tool runs beside it; start-ups take about
# 0.1 s each on the X server and 0.05 s offscreen.
estimate=$(awk -v p="$polls" -v b="$breakdown" -v r="$runs" 'BEGIN {
  s = p * 0.073 + 3 + p * 0.063 + 3   # polling, tool beside mbpoll, two rates
  s += b * 0.05 + 3                   # the CPU breakdown, three runs side by side
  s += b * 0.05 + 3                   # with and without the trend window, side by side
  s += (r + 1) * 2 * (0.05 + 0.1) + 4 # start-ups, offscreen and on the X server
  s += p * 0.05 + 3                   # reply to pixels
  s += 80                             # instructions a poll, under callgrind
  printf "%d", s + 0.5 }')
say "about $(( (estimate + 30) / 60 )) min ($estimate s) of measuring for $polls polls and $runs start-ups each," \
    "after the build (a minute or two from scratch, seconds when built);" \
    "${optional[*]} take their own time where they are built"

# The build, its progress on one line per tenth.
build_log="$(mktemp)"
trap 'rm -f "$build_log"' EXIT
say "building in $dir ..."
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCO2_BENCH=ON >"$build_log" 2>&1; then
  cat "$build_log" >&2
  exit 1
fi
targets=(co2sim polling_bench mbpoll_bench startup_bench startup_window startup_empty pixel_latency_bench)
known="$(ninja -C "$dir" -t targets all 2>/dev/null || true)"
for t in "${optional[@]}"; do
  grep -q "^$t:" <<<"$known" && targets+=("$t")
done
if ! cmake --build "$dir" --target "${targets[@]}" 2>&1 | tee -a "$build_log" | awk '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), n, "/")
      tenth = int(n[1] * 10 / n[2])
      if (tenth > shown) { printf "bench: building %d%% (%d of %d steps)\n", tenth * 10, n[1], n[2] > "/dev/stderr"; shown = tenth }
    }'; then
  cat "$build_log" >&2
  exit 1
fi
say "built"

export CO2SIM="$PWD/$dir/tools/co2sim/co2sim"
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
fi
raw="$(mktemp)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -f "$build_log" "$raw" "$raw".*
}
trap cleanup EXIT

# Waits for a background run, saying every 30 s that it still runs.
wait_for() {  # pid, label
  local waited=0
  while kill -0 "$1" 2>/dev/null; do
    sleep 1
    waited=$((waited + 1))
    (( waited % 30 == 0 )) && say "  $2: ${waited} s ..."
  done
  wait "$1"
}

# The tool and mbpoll poll at the same time, each its own simulated sensor:
# separate processes on separate cores, and half the waiting.
for baud in 9600 19200; do
  say "polling at $baud baud: $polls polls of co2tool and of mbpoll ..."
  "$dir/bench/polling_bench" --baud "$baud" --ticks "$polls" --interval 50 --turnaround 2 >"$raw.tool" &
  tool=$!
  "$dir/bench/mbpoll_bench" --baud "$baud" --polls "$polls" --interval 50 --turnaround 2 >"$raw.mbpoll" &
  mbpoll=$!
  wait_for "$tool" "co2tool at $baud"
  wait_for "$mbpoll" "mbpoll at $baud"
  cat "$raw.tool" "$raw.mbpoll" >>"$raw"
done
# Where the tool's CPU time goes: the same polling with replies in one piece
# (one wake-up per reply instead of one per byte) and with the window never
# shown (nothing painted). Shorter runs, side by side.
say "CPU breakdown at 9600 baud: $breakdown polls each of three variants ..."
pids=()
for switches in "--line-timing 0" "--shown 0" "--line-timing 0 --shown 0"; do
  # shellcheck disable=SC2086
  "$dir/bench/polling_bench" --baud 9600 --ticks "$breakdown" $switches >"$raw.${#pids[@]}" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait_for "${pids[$i]}" "variant $((i + 1))"
  cat "$raw.$i" >>"$raw"
done

# The trend window open beside the window: the same polling with and without
# it, side by side, each with its own simulated sensor.
say "polling with the trend window open: $breakdown polls with it and without it ..."
"$dir/bench/polling_bench" --baud 9600 --ticks "$breakdown" --trend 1 >"$raw.trend" &
with_trend=$!
"$dir/bench/polling_bench" --baud 9600 --ticks "$breakdown" | sed 's/^tool@9600 /tool@9600-no-trend /' >"$raw.no-trend" &
without_trend=$!
wait_for "$with_trend" "polling with the trend"
wait_for "$without_trend" "polling without the trend"
cat "$raw.trend" "$raw.no-trend" >>"$raw"

say "start-up offscreen: $runs starts of each program ..."
"$dir/bench/startup_bench" --runs "$runs" 2>/dev/null | sed 's/^startup/startup-offscreen/' >>"$raw"

# A virtual X server at 96 dpi on a display nobody uses.
start_xvfb /dev/null
say "start-up on the X server :$display: $runs starts of each program ..."
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$dir/bench/startup_bench" --runs "$runs" 2>/dev/null \
  | sed 's/^startup/startup-x11/' >>"$raw"
say "reply to pixels on the X server: $polls polls at 9600 baud ..."
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$dir/bench/pixel_latency_bench" --ticks "$polls" >"$raw.pixels" 2>/dev/null &
wait_for $! "pixels"
cat "$raw.pixels" >>"$raw"

# Instructions a poll: counted by callgrind, they come out the same whatever
# else the machine does, unlike its CPU time, so they tell two builds apart
# where a few percent of CPU would drown in the noise. Runs of 100 and 300
# polls at 200 ms (the tool runs many times slower under callgrind), the
# difference divided by 200: the first polls' warming up cancels out. Only what
# runs inside PollUntilDone is counted, the span the CPU figures measure: the
# reading of co2sim's log afterwards grows with the polls too.
collected() {  # ticks -> instructions of the polling
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='PollUntilDone*' \
    "$dir/bench/polling_bench" --ticks "$1" --interval 200 2>&1 >/dev/null \
    | sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
if command -v valgrind >/dev/null; then
  say "instructions a poll: 100 and 300 polls under callgrind, about 80 s ..."
  short="$(collected 100 || true)"
  long="$(collected 300 || true)"
  # Nothing counted (PollUntilDone renamed or inlined) is no figure, not a zero.
  if [ -n "$short" ] && [ -n "$long" ] && (( long > short && short > 0 )); then
    echo "instructions@9600 per_poll = $(( (long - short) / 200 ))" >>"$raw"
  else
    say "instructions a poll: callgrind counted nothing inside PollUntilDone"
  fi
else
  say "instructions a poll: no valgrind"
fi

declare -A status
for program in "${optional[@]}"; do
  if [ -x "$dir/bench/$program" ]; then
    say "$program ..."
    "$dir/bench/$program" >"$raw.$program" 2>/dev/null &
    if wait_for $! "$program"; then status[$program]=ran; else status[$program]="failed (exit $?)"; fi
    cat "$raw.$program" >>"$raw"
  else
    say "$program: not built"
    status[$program]="not built"
  fi
done

declare -A v
while read -r scenario metric _ value _; do
  v["$scenario $metric"]="$value"
done <"$raw"
fmt() { printf "%.${2:-1}f" "${v[$1]:-nan}"; }
ratio() { awk -v a="${v[$1]:-0}" -v b="${v[$2]:-0}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
mib() { awk -v k="${v[$1]:-0}" 'BEGIN { printf "%.1f", k / 1024 }'; }

table() {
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
  printf "%-30s %21s\n" "instructions a poll (callgrind)" "$(fmt "instructions@9600 per_poll" 0)"
  echo
  echo "Tool CPU per 1000 polls at 9600 baud (ms), $breakdown-poll runs for the variants"
  printf "%-30s %10s\n" "as above (byte by byte, shown)" "$(fmt "tool@9600 cpu_per_1000_polls" 0)"
  printf "%-30s %10s\n" "replies in one piece" "$(fmt "tool@9600-one-piece cpu_per_1000_polls" 0)"
  printf "%-30s %10s\n" "window not shown" "$(fmt "tool@9600-hidden cpu_per_1000_polls" 0)"
  printf "%-30s %10s\n" "one piece, not shown" "$(fmt "tool@9600-one-piece-hidden cpu_per_1000_polls" 0)"
  echo
  echo "Trend window open, 9600 baud, $breakdown polls each, side by side"
  printf "%-30s %10s\n" "CPU per 1000 polls without (ms)" "$(fmt "tool@9600-no-trend cpu_per_1000_polls" 0)"
  printf "%-30s %10s\n" "CPU per 1000 polls with (ms)" "$(fmt "tool@9600-trend cpu_per_1000_polls" 0)"
  printf "%-30s %10s\n" "ratio with / without" "$(ratio "tool@9600-trend cpu_per_1000_polls" "tool@9600-no-trend cpu_per_1000_polls")"
  printf "%-30s %10s\n" "replies decoded with" "$(fmt "tool@9600-trend replies_decoded" 0)"
  echo
  echo "Reply to display: sim's last reply byte written -> value boxes hold the texts (ms)"
  printf "%-30s %21s %21s\n" "" "9600" "19200"
  printf "%-30s %21s %21s\n" "replies measured" "$(fmt "tool@9600 reply_to_display_samples" 0)" "$(fmt "tool@19200 reply_to_display_samples" 0)"
  printf "%-30s %21s %21s\n" "left unmatched" "$(fmt "tool@9600 reply_to_display_unmatched" 0)" "$(fmt "tool@19200 reply_to_display_unmatched" 0)"
  printf "%-30s %21s %21s\n" "median" "$(fmt "tool@9600 reply_to_display_median" 3)" "$(fmt "tool@19200 reply_to_display_median" 3)"
  printf "%-30s %21s %21s\n" "p99" "$(fmt "tool@9600 reply_to_display_p99" 3)" "$(fmt "tool@19200 reply_to_display_p99" 3)"
  printf "%-30s %21s %21s\n" "tick -> display median" "$(fmt "tool@9600 tick_to_display_median" 2)" "$(fmt "tool@19200 tick_to_display_median" 2)"
  echo
  echo "Reply to pixels on the X server, 9600 baud, $polls polls: sim's last reply byte -> (ms)"
  printf "%-30s %10s %10s\n" "" "median" "p99"
  pixel_row() { printf "%-30s %10s %10s\n" "$1" "$(fmt "pixels@9600 ${2}_median" 3)" "$(fmt "pixels@9600 ${2}_p99" 3)"; }
  pixel_row "counter's pixels read back" reply_to_pixels
  pixel_row "server reports the drawing" reply_to_damage
  pixel_row "counter's text set" reply_to_widget
  printf "%-30s %10s %10s\n" "  then frame painted, flushed" "$(fmt "pixels@9600 frame_paint_flush_median" 3)" "$(fmt "pixels@9600 frame_paint_flush_p99" 3)"
  printf "%-30s %10s %10s\n" "  then drawn by the server" "$(fmt "pixels@9600 flush_to_damage_median" 3)" "$(fmt "pixels@9600 flush_to_damage_p99" 3)"
  printf "%-30s %10s\n" "replies measured (unmatched)" "$(fmt "pixels@9600 pixels_samples" 0) ($(fmt "pixels@9600 pixels_unmatched" 0))"
  echo
  echo "Start-up, median of $runs starts each, taking turns with an empty window of the same size"
  printf "%-30s %10s %10s %10s %10s %10s %10s\n" "" "tool" "empty" "ratio" "tool X11" "empty X11" "ratio X11"
  start_row() {  # label, metric
    printf "%-30s %10s %10s %10s %10s %10s %10s\n" "$1" \
      "$(fmt "startup-offscreen.tool $2")" "$(fmt "startup-offscreen.empty $2")" \
      "$(ratio "startup-offscreen.tool $2" "startup-offscreen.empty $2")" \
      "$(fmt "startup-x11.tool $2")" "$(fmt "startup-x11.empty $2")" \
      "$(ratio "startup-x11.tool $2" "startup-x11.empty $2")"
  }
  start_row "to main() (ms)" start_to_main_median
  start_row "to window constructed (ms)" start_to_built_median
  start_row "to first expose (ms)" start_to_expose_median
  start_row "to first frame painted (ms)" start_to_painted_median
  printf "%-30s %10s %10s %10s %10s %10s %10s\n" "peak memory (MiB)" \
    "$(mib "startup-offscreen.tool peak_memory_median")" "$(mib "startup-offscreen.empty peak_memory_median")" \
    "$(ratio "startup-offscreen.tool peak_memory_median" "startup-offscreen.empty peak_memory_median")" \
    "$(mib "startup-x11.tool peak_memory_median")" "$(mib "startup-x11.empty peak_memory_median")" \
    "$(ratio "startup-x11.tool peak_memory_median" "startup-x11.empty peak_memory_median")"
  echo
  echo "Other polling programs"
  for program in "${optional[@]}"; do
    printf "%-30s %s\n" "$program" "${status[$program]}"
    [ -s "$raw.$program" ] && sed 's/^/  /' "$raw.$program"
  done
  return 0
}

mkdir -p "$results_dir"
{ table; echo; echo "All figures:"; cat "$raw"; } >"$results"
say "all figures in $results"
echo
table
