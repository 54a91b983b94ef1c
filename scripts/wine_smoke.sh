#!/usr/bin/env bash
# The Windows build under Wine against the simulated sensor, on a Wine prefix of
# its own in build-windows/wine-prefix: COM1 is co2sim's pseudo-terminal, COM2
# to COM25 lead to nothing that exists (never to a tty of this machine).
#   1. --poll 100 --count 20 --log: exit 0, 20 ok rows with co2sim's values;
#   2. the same with every fourth reply spoilt, missing or cut short
#      (co2sim --bad-crc-every 4 and so on): exit 1, 5 such rows, 15 ok;
#   3. the window under Xvfb: its caption, 单次 (comDoOnce) answered and
#      recorded, co2sim's log showing request and reply, Ctrl+T's one box, and
#      a picture of the window.
# What the runs leave stays in build-windows/wine-smoke/ (window.png the window).
# Usage: scripts/wine_smoke.sh <the zip windows.sh made>: what is tested is the
# zip's contents, unpacked.
set -euo pipefail
# shellcheck source=xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
cd "$(dirname "$0")/.."
root=$PWD
zip=$(realpath "$1")
out=$root/build-windows
caption="RT3310C及RV3310C系列VantrelCO2传感器工具软件"

started=$SECONDS
step() { printf '[wine %4ds] %s\n' $((SECONDS - started)) "$*"; }
passes=0
failures=0
check() {  # check <what> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "  ok   $what"
    passes=$((passes + 1))
  else
    echo "  FAIL $what"
    failures=$((failures + 1))
  fi
}

# Debian's wine64 keeps its launcher in Wine's own folder, not on PATH.
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX=$out/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

# co2sim runs on this machine; a fresh checkout builds it first.
sim=$root/build/tools/co2sim/co2sim
if [ ! -x "$sim" ]; then
  step "building co2sim (build/)"
  cmake --preset default >/dev/null
  cmake --build --preset default --target co2sim >/dev/null
fi

# What the runs leave (records, co2sim's logs, pictures) stays here to look at.
work=$out/wine-smoke
rm -rf "$work"
mkdir -p "$work"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true  # this prefix's server only
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  step "making the Wine prefix (build-windows/wine-prefix)"
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
fi

# Starts co2sim with the given options, points COM1 at its terminal and the
# other entries at nothing. Wine reads its port mapping when its server starts.
start_sim() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -f "$work/sim.out" "$work/sim.log"
  "$sim" --log "$work/sim.log" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  pids+=("$sim_pid")
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
  done
  local pty
  pty=$(head -n 1 "$work/sim.out")
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    printf '"COM1"="%s"\r\n' "$pty"
    for n in $(seq 2 25); do
      printf '"COM%d"="%s"\r\n' "$n" "$WINEPREFIX/no-device/COM$n"
    done
  } >"$work/ports.reg"
  "$wine" regedit /S "$(winepath_of "$work/ports.reg")" >/dev/null 2>&1
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
# Wine sees this machine's files on drive Z:.
winepath_of() { echo "Z:${1//\//\\}"; }

rows() {  # rows <record> <outcome>: the number of rows with that outcome
  awk -F, -v want="$2" 'NR > 1 && $6 == want' "$1" | wc -l
}
values_are_sims() {  # every ok row carries co2sim's default registers
  awk -F, 'NR > 1 && $6 == "ok" && !($7 == 400 && $8 == 0 && $9 == "1.0000" && $10 == -100 &&
           $11 == 2000 && $12 == 1000 && $13 == 0 && $14 == "0\r") { bad = 1 } END { exit bad }' "$1"
}

unzip -q "$zip" -d "$work/unzipped"
cd "$work/unzipped/$(basename "$zip" .zip)"

# --- 1. Twenty sound readings --------------------------------------------
step "--poll 100 --count 20 against co2sim"
start_sim
status=0
"$wine" co2tool.exe --poll 100 --count 20 --log "$(winepath_of "$work/record.csv")" >"$work/poll.out" 2>"$work/poll.err" || status=$?
stop_sim
check "exit status 0 (was $status)" test "$status" = 0
check "20 ok rows (were $(rows "$work/record.csv" ok))" test "$(rows "$work/record.csv" ok)" = 20
check "ok rows hold co2sim's values" values_are_sims "$work/record.csv"
check "20 rows in all" test "$(($(wc -l <"$work/record.csv") - 1))" = 20
check "summary line" grep -q "^summary sent=20 sound=20 failed=0" "$work/poll.out"
cp "$work/sim.log" "$work/sim-poll.log"

# --- 2. Every fourth reply spoilt, missing or cut short -------------------
# co2sim's fault, the outcome it gives: the judgement, the response time and
# the silence rule that hands over a partial reply.
faults=(
  "--bad-crc-every 4|bad-crc"
  "--no-reply-every 4|no-reply"
  "--cut-after 4 --cut-every 4|cut-short"
)
for fault in "${faults[@]}"; do
  options=${fault%|*}
  outcome=${fault#*|}
  step "--poll 100 --count 20 against co2sim $options"
  # The options split into words on purpose.
  start_sim $options
  status=0
  "$wine" co2tool.exe --poll 100 --count 20 --log "$(winepath_of "$work/$outcome.csv")" \
    >"$work/$outcome.out" 2>"$work/$outcome.err" || status=$?
  stop_sim
  cp "$work/sim.log" "$work/sim-$outcome.log"
  check "exit status 1 (was $status)" test "$status" = 1
  check "5 $outcome rows (were $(rows "$work/$outcome.csv" "$outcome"))" test "$(rows "$work/$outcome.csv" "$outcome")" = 5
  check "15 ok rows (were $(rows "$work/$outcome.csv" ok))" test "$(rows "$work/$outcome.csv" ok)" = 15
done

# --- 3. The window --------------------------------------------------------
step "the window under Xvfb"
start_xvfb "$work/xvfb.log"
pids+=("$xvfb_pid")
export DISPLAY=":$display"
start_sim
"$wine" co2tool.exe --log "$(winepath_of "$work/window.csv")" >"$work/window.out" 2>&1 &
tool_pid=$!
pids+=("$tool_pid")
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
check "a window with the caption \"$caption\"" test -n "$window"
if [ -n "$window" ]; then
  sleep 2  # the first paint
  # 单次 (comDoOnce) at its place in the layout: Frame3 (2640, 2280) + the
  # button (2880, 3720) + half its size (975 x 375), in twips at 15 a pixel.
  # A click that came before the window took input is made again.
  for _ in 1 2 3; do
    xdotool mousemove --window "$window" 400 412 click 1
    for _ in $(seq 50); do
      [ "$(rows "$work/window.csv" ok 2>/dev/null)" -ge 1 ] && break 2
      sleep 0.1
    done
  done
  sleep 0.5  # the boxes' repaint
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/window.png"
  check "单次 read and recorded ok (ok rows: $(rows "$work/window.csv" ok))" \
    test "$(rows "$work/window.csv" ok)" -ge 1
  check "every row of the window's record ok" test "$(rows "$work/window.csv" ok)" = "$(($(wc -l <"$work/window.csv") - 1))"
  check "the window's record holds co2sim's values" values_are_sims "$work/window.csv"
  check "co2sim received the request" grep -q " rx 01 03 00 00 00 08 44 0C" "$work/sim.log"
  check "co2sim sent the reply" grep -q " tx 01 03 10 01 90" "$work/sim.log"
  # Ctrl+T: one box saying there is no trend window, however often it is pressed.
  xdotool windowfocus --sync "$window" key ctrl+t
  sleep 1
  xdotool windowfocus "$window" key ctrl+t 2>/dev/null || true
  sleep 1
  boxes=$(xdotool search --name '^CO2传感器工具$' 2>/dev/null | wc -l || true)
  check "Ctrl+T: one box (were $boxes)" test "$boxes" = 1
  import -window root "$work/screen.png"
fi
kill "$tool_pid" 2>/dev/null || true
stop_sim

echo "Wine smoke test: $passes passed, $failures failed"
[ "$failures" = 0 ]
