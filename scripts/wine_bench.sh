#!/usr/bin/env bash
# CPU a poll of the Windows build under Wine beside the Linux build and beside
# the floor, a minimal Win32 reader of the same replies
# (bench/win32_poll_floor.cpp): co2sim with the line's byte timing on COM1,
# --poll 100, a short and a long run of each, alternating, in ROUNDS rounds
# (default 3). CPU a poll is (long - short) / (the polls between them), so
# the start-up drops out. Under Wine it counts the program's process and the
# Wine server (which does a share of every Win32 call's work), not Wine's idle
# service processes.
# Usage: scripts/wine_bench.sh (after scripts/windows.sh, which leaves the
# folder build-windows/co2tool-<version>-windows-x64 and the Wine prefix).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
rounds=${ROUNDS:-3}
short=30
long=130
interval=100

# WINE_BENCH_FOLDER names another unpacked folder to measure (another build).
folder=${WINE_BENCH_FOLDER:-$(find "$out" -maxdepth 1 -type d -name 'co2tool-*-windows-x64' | head -n 1)}
[ -n "$folder" ] || { echo "wine_bench.sh: run scripts/windows.sh first" >&2; exit 1; }
sim=$root/build/tools/co2sim/co2sim
tool=$root/build/src/co2tool
[ -x "$sim" ] && [ -x "$tool" ] || { echo "wine_bench.sh: build the Linux build first (scripts/build.sh)" >&2; exit 1; }
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX=$out/wine-prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || { echo "wine_bench.sh: no Wine prefix: run scripts/wine_smoke.sh first" >&2; exit 1; }

work=$out/wine-bench
rm -rf "$work"
mkdir -p "$work"
floor=$work/win32_poll_floor.exe
x86_64-w64-mingw32-g++-posix -O2 -Wall -Wextra -Werror -static -o "$floor" "$root/bench/win32_poll_floor.cpp"

sim_pid=""
server_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

winepath_of() { echo "Z:${1//\//\\}"; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, in clock ticks
hz=$(getconf CLK_TCK)

# co2sim with the line's timing on COM1 (COM2-COM25 lead nowhere), a Wine
# server of our own whose CPU is read from /proc.
start_sim() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -f "$work/sim.out"
  "$sim" --line-timing >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
  done
  pty=$(head -n 1 "$work/sim.out")
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n"COM1"="%s"\r\n' "$pty"
    for n in $(seq 2 25); do printf '"COM%d"="%s"\r\n' "$n" "$WINEPREFIX/no-device/COM$n"; done
  } >"$work/ports.reg"
  "$wine" regedit /S "$(winepath_of "$work/ports.reg")" >/dev/null 2>&1
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  "$wineserver" -f -p >/dev/null 2>&1 &
  server_pid=$!
  "$wine" cmd /c exit >/dev/null 2>&1 || true
  if [ "$(readlink "$WINEPREFIX/dosdevices/com1")" != "$pty" ]; then
    echo "wine_bench.sh: COM1 is not $pty in the Wine prefix" >&2
    exit 1
  fi
}
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
  "$wineserver" -k 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}

# cpu_ms <kind> <polls>: the run's CPU in ms (Wine: the program and the server).
cpu_ms() {
  local kind=$1 polls=$2 before after program
  start_sim
  before=$(ticks "$server_pid")
  case $kind in
    linux)
      /usr/bin/time -f '%U %S' -o "$work/time" "$tool" --port "COM1=$pty" --poll "$interval" --count "$polls" \
        >"$work/run.out" 2>"$work/run.err" || true ;;
    wine)
      (cd "$folder" && /usr/bin/time -f '%U %S' -o "$work/time" "$wine" co2tool.com --poll "$interval" \
        --count "$polls" >"$work/run.out" 2>"$work/run.err") || true ;;
    floor)
      /usr/bin/time -f '%U %S' -o "$work/time" "$wine" "$floor" "$polls" "$interval" \
        >"$work/run.out" 2>"$work/run.err" || true ;;
  esac
  after=$(ticks "$server_pid")
  program=$(awk '{printf "%d", ($1 + $2) * 1000}' "$work/time")
  stop_sim
  local server=0
  [ "$kind" = linux ] || server=$(((after - before) * 1000 / hz))
  case $kind in
    floor) grep -q "whole=$polls" "$work/run.out" || echo "  (floor: $(cat "$work/run.out"))" >&2 ;;
    *) grep -q "^summary sent=$polls sound=$polls " "$work/run.out" || echo "  ($kind: $(tail -n 1 "$work/run.out"))" >&2 ;;
  esac
  echo "$program $server"
}

echo "CPU a poll, --poll $interval, co2sim --line-timing; ($long - $short polls) / $((long - short)), ms"
printf '%-6s %-7s %12s %12s %12s\n' round kind program server total
declare -A sums
for round in $(seq "$rounds"); do
  for kind in linux wine floor; do
    read -r p1 s1 <<<"$(cpu_ms "$kind" "$short")"
    read -r p2 s2 <<<"$(cpu_ms "$kind" "$long")"
    program=$(awk -v a="$p1" -v b="$p2" -v n=$((long - short)) 'BEGIN {printf "%.3f", (b - a) / n}')
    server=$(awk -v a="$s1" -v b="$s2" -v n=$((long - short)) 'BEGIN {printf "%.3f", (b - a) / n}')
    total=$(awk -v a="$program" -v b="$server" 'BEGIN {printf "%.3f", a + b}')
    printf '%-6s %-7s %12s %12s %12s\n' "$round" "$kind" "$program" "$server" "$total"
    sums[$kind]="${sums[$kind]:-} $total"
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
linux=$(median <<<"${sums[linux]}")
wine_tool=$(median <<<"${sums[wine]}")
wine_floor=$(median <<<"${sums[floor]}")
echo "median CPU a poll: Linux $linux ms, Wine $wine_tool ms, Wine floor $wine_floor ms"
awk -v l="$linux" -v w="$wine_tool" -v f="$wine_floor" 'BEGIN {
  printf "Wine / Linux: %.1f; Wine floor / Linux: %.1f; Wine / Wine floor: %.1f\n", w / l, f / l, w / f }'
