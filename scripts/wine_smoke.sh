#!/usr/bin/env bash
# The Windows build under Wine against the simulated sensor, on a Wine prefix of
# its own in build-windows/wine-prefix: COM1 is co2sim's pseudo-terminal, COM2
# to COM25 lead to nothing that exists (never to a tty of this machine).
#   1. --poll 100 --count 20 --log: exit 0, 20 ok rows with co2sim's values;
#   2. the same with every fourth reply spoilt, missing or cut short
#      (co2sim --bad-crc-every 4 and so on): exit 1, 5 such rows, 15 ok;
#   3. the window under Xvfb: its caption, 单次 (comDoOnce) answered and
#      recorded, co2sim's log showing request and reply, Ctrl+T's one trend
#      window, and a picture of the window;
#   4. --trend: the trend window "CO2趋势" at start, two reads from the main
#      window, and 保存图片 through the save dialog: a PNG with the CO2 line.
# What the runs leave stays in build-windows/wine-smoke/ (window.png the window,
# trend-window.png the trend window, trend-saved.png the picture it saved).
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
trend_caption="CO2趋势"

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
  # Ctrl+T: the trend window, one however often it is pressed.
  xdotool windowfocus --sync "$window" key ctrl+t
  sleep 1
  xdotool windowfocus "$window" key ctrl+t 2>/dev/null || true
  sleep 1
  trends=$(xdotool search --name "^${trend_caption}\$" 2>/dev/null | wc -l || true)
  check "Ctrl+T: one trend window \"$trend_caption\" (were $trends)" test "$trends" = 1
  import -window root "$work/screen.png"
fi
kill "$tool_pid" 2>/dev/null || true
stop_sim

# --- 4. The trend window --------------------------------------------------
# --trend opens it at start; two reads from the main window give it a line
# and the alarm limit; 保存图片 saves its picture through the system's save
# dialog, the file name typed over the one it offers.
step "--trend under Xvfb"
wait "$tool_pid" 2>/dev/null || true  # the window's run has ended
start_sim
"$wine" co2tool.exe --trend --log "$(winepath_of "$work/trend.csv")" >"$work/trend.out" 2>&1 &
tool_pid=$!
pids+=("$tool_pid")
trend=""
window=""
for _ in $(seq 300); do
  trend=$(xdotool search --name "^${trend_caption}\$" 2>/dev/null | head -n 1 || true)
  window=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
  [ -n "$trend" ] && [ -n "$window" ] && break
  sleep 0.1
done
check "--trend: a window with the caption \"$trend_caption\"" test -n "$trend"
if [ -n "$trend" ] && [ -n "$window" ]; then
  sleep 2  # the first paint
  for reads in 1 2; do
    [ "$reads" = 1 ] || sleep 2  # the line's two ends two seconds apart
    for _ in 1 2 3; do
      xdotool windowraise "$window" mousemove --window "$window" 400 412 click 1
      for _ in $(seq 50); do
        [ "$(rows "$work/trend.csv" ok 2>/dev/null)" -ge "$reads" ] && break 2
        sleep 0.1
      done
    done
  done
  check "two reads beside the trend window (ok rows: $(rows "$work/trend.csv" ok))" \
    test "$(rows "$work/trend.csv" ok)" -ge 2
  # A click on the empty middle of its row of controls brings it to the
  # front with 显示范围 focused: Down shows the whole run (a minute wide, so
  # that a few seconds of readings make a line), Tab goes on to 保存图片.
  xdotool windowraise "$trend"
  eval "$(xdotool getwindowgeometry --shell "$trend")"  # X, Y, WIDTH, HEIGHT
  xdotool mousemove --window "$trend" $((WIDTH / 2)) 22 click 1
  xdotool windowfocus --sync "$trend" key Down
  sleep 1.5  # a redraw a second at most
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/trend-window.png"
  picture=$work/trend-saved.png
  xdotool key Tab key space
  dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name '^保存图片$' 2>/dev/null | tail -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  check "保存图片 opens the save dialog" test -n "$dialog"
  if [ -n "$dialog" ]; then
    sleep 1
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key End key shift+Home
    xdotool type --delay 20 "$(winepath_of "$picture")"
    xdotool key Return
    for _ in $(seq 100); do
      [ -s "$picture" ] && break
      sleep 0.1
    done
    sleep 0.5  # written whole, then renamed into place
  fi
  check "保存图片 saved a PNG ($(file -b "$picture" 2>/dev/null || echo none))" \
    sh -c "file -b '$picture' | grep -q '^PNG image data'"
  # The blue CO2 line and the red dashed alarm line across the plot (the
  # picture without the legend's row at its foot): ImageMagick counts their pixels.
  count() {
    convert "$picture" -gravity South -chop 0x60 -fx "$1 ? 1 : 0" -format '%[fx:round(mean*w*h)]' info: 2>/dev/null \
      || echo 0
  }
  blue=$(count 'r < 0.35 && g < 0.6 && b > 0.6')
  red=$(count 'r > 0.7 && g < 0.45 && b < 0.45')
  check "the saved picture shows the CO2 line ($blue blue pixels)" test "$blue" -gt 10
  check "the saved picture shows the alarm limit ($red red pixels)" test "$red" -gt 300
fi
kill "$tool_pid" 2>/dev/null || true
stop_sim

echo "Wine smoke test: $passes passed, $failures failed"
[ "$failures" = 0 ]
