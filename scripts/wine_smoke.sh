#!/usr/bin/env bash
# The Windows build under Wine against the simulated sensor, on a Wine prefix of
# its own in build-windows/wine-prefix: COM1 is co2sim's pseudo-terminal, COM2
# to COM25 lead to nothing that exists (never to a tty of this machine).
#   1. --poll 100 --count 20 --log: exit 0, 20 ok rows with co2sim's values;
#   2. the same with every fourth reply spoilt, missing or cut short
#      (co2sim --bad-crc-every 4 and so on): exit 1, 5 such rows, 15 ok;
#   3. a reply in pieces (co2sim --split 4:5): exit 0, 20 ok rows;
#   4. the console program co2tool.com through cmd /c: --version and --help
#      with status 0, --help redirected to a file in UTF-8 Chinese, --port
#      refused in one line, Ctrl+C (SIGINT) ending a --count 0 run with its
#      last row and summary, and --scan finding co2sim at address 7;
#   5. the window under Xvfb: its caption, 单次 (comDoOnce) answered and
#      recorded, co2sim's log showing request and reply, Ctrl+T's one trend
#      window, a picture of the window, and Alt+F4 ending it within a second;
#   6. co2tool.exe --version: a box naming co2tool.com, status 2;
#   7. --trend: the trend window "CO2趋势" at start, two reads from the main
#      window, and 保存图片 through the save dialog: a PNG with the CO2 line;
# and the zip's 使用说明.txt, SOURCE.txt and notices.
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
# The windows are found by their Chinese captions: xdotool (through Xlib)
# reads a title in the locale's encoding, so without a UTF-8 locale (a
# minimal system, a cron job) no caption would match.
export LC_ALL=C.UTF-8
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
    # No window manager runs on Xvfb, and Wine waits 2 s for one at every
    # managed window it hides: the close is timed on an unmanaged window
    # (wine_unmanaged=1), the clicks on a managed one.
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="%s"\r\n' \
      "$([ "${wine_unmanaged:-0}" = 1 ] && echo N || echo Y)"
  } >"$work/ports.reg"
  "$wine" regedit /S "$(winepath_of "$work/ports.reg")" >/dev/null 2>&1
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  # Wine links com1 when it starts: never run against a terminal left from an
  # earlier run, which may be another program's by now.
  "$wine" cmd /c exit >/dev/null 2>&1 || true
  if [ "$(readlink "$WINEPREFIX/dosdevices/com1")" != "$pty" ]; then
    echo "COM1 is not $pty in the Wine prefix: stopping" >&2
    exit 1
  fi
}
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
# Wine sees this machine's files on drive Z:.
winepath_of() { echo "Z:${1//\//\\}"; }

# The first window whose caption matches the pattern, waiting up to N tenths
# of a second for it; nothing when none came.
wait_window() {  # wait_window <N> <pattern>
  local found=""
  for _ in $(seq "$1"); do
    found=$(xdotool search --name "$2" 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}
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
"$wine" co2tool.com --poll 100 --count 20 --log "$(winepath_of "$work/record.csv")" >"$work/poll.out" 2>"$work/poll.err" || status=$?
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
  "$wine" co2tool.com --poll 100 --count 20 --log "$(winepath_of "$work/$outcome.csv")" \
    >"$work/$outcome.out" 2>"$work/$outcome.err" || status=$?
  stop_sim
  cp "$work/sim.log" "$work/sim-$outcome.log"
  check "exit status 1 (was $status)" test "$status" = 1
  check "5 $outcome rows (were $(rows "$work/$outcome.csv" "$outcome"))" test "$(rows "$work/$outcome.csv" "$outcome")" = 5
  check "15 ok rows (were $(rows "$work/$outcome.csv" ok))" test "$(rows "$work/$outcome.csv" ok)" = 15
done

# --scan through cmd.exe: co2sim answers at address 7, 9600 baud only.
console_scan_case() {
  step "cmd /c co2tool --scan against co2sim --address 7"
  start_sim --address 7
  local status=0
  "$wine" cmd /c co2tool --scan >"$work/scan.out" 2>"$work/scan.err" || status=$?
  stop_sim
  check "cmd /c co2tool --scan: exit status 0 (was $status)" test "$status" = 0
  check "cmd /c co2tool --scan: the sensor at 7, 9600 baud" grep -qx "7 9600 400 ok" "$work/scan.out"
  check "cmd /c co2tool --scan: nothing else found" test "$(grep -c . "$work/scan.out")" = 1
}

# --- What the zip says of itself -------------------------------------------
zip_contents_case() {
  step "the zip's quick start, notices and source"
  local file
  for file in co2tool.exe co2tool.com 使用说明.txt SOURCE.txt licenses/NOTICES.txt \
              licenses/qt/qt6-base-copyright.txt licenses/qt/LGPL-3.0-only.txt; do
    check "the zip holds $file" test -s "$file"
  done
  check "使用说明.txt is UTF-8 and names co2tool.com" grep -q "co2tool.com" 使用说明.txt
  check "SOURCE.txt names a commit" grep -Eq "commit [0-9a-f]{40}" SOURCE.txt
  check "SOURCE.txt names the qt6-base source package" grep -q "apt-get source qt6-base=" SOURCE.txt
  for file in *.dll; do
    check "SOURCE.txt or NOTICES.txt names $file" grep -q "$file" SOURCE.txt licenses/NOTICES.txt
  done
}

# --- A reply in pieces ---------------------------------------------------
# co2sim sends each reply in pieces of 4 bytes 5 ms apart: the pending read
# ends at none of those pauses for good, and every reply is whole and sound.
split_reply_case() {
  step "--poll 100 --count 20 against co2sim --split 4:5"
  start_sim --split 4:5
  local status=0
  "$wine" co2tool.com --poll 100 --count 20 --log "$(winepath_of "$work/split.csv")" \
    >"$work/split.out" 2>"$work/split.err" || status=$?
  stop_sim
  cp "$work/sim.log" "$work/sim-split.log"
  check "reply in pieces: exit status 0 (was $status)" test "$status" = 0
  check "reply in pieces: 20 ok rows (were $(rows "$work/split.csv" ok))" test "$(rows "$work/split.csv" ok)" = 20
  check "reply in pieces: ok rows hold co2sim's values" values_are_sims "$work/split.csv"
}

# --- The console program --------------------------------------------------
# co2tool.com through cmd.exe, as an engineer types it: `co2tool` finds the
# console program before the window program; its status reaches cmd; --help
# in a file is UTF-8; --port is refused; Ctrl+C (SIGINT, which Wine hands to
# the console's control handler) ends a run with its last row and summary.
console_program_cases() {
  step "the console program through cmd /c"
  local status=0 version
  version=$(basename "$PWD" | sed -n 's/^co2tool-\(.*\)-windows-x64$/\1/p')
  "$wine" cmd /c co2tool --version >"$work/version.out" 2>"$work/version.err" || status=$?
  check "cmd /c co2tool --version: exit status 0 (was $status)" test "$status" = 0
  check "cmd /c co2tool --version: co2tool $version" grep -q "^co2tool $version" "$work/version.out"
  status=0
  "$wine" cmd /c co2tool --help >"$work/help.out" 2>"$work/help.err" || status=$?
  check "cmd /c co2tool --help: exit status 0 (was $status)" test "$status" = 0
  check "cmd /c co2tool --help: lists --poll and --scan" grep -q -- "--scan" "$work/help.out"
  check "--help on Windows leaves out --port" bash -c "! grep -q -- '--port' '$work/help.out'"
  rm -f "$work/help.txt"
  status=0
  "$wine" cmd /c "co2tool --help > $(winepath_of "$work/help.txt")" 2>"$work/help-file.err" || status=$?
  check "cmd /c co2tool --help > help.txt: exit status 0 (was $status)" test "$status" = 0
  check "help.txt is UTF-8" iconv -f UTF-8 -t UTF-8 -o /dev/null "$work/help.txt"
  check "help.txt holds the Chinese status words (应答正常)" grep -q "应答正常, CRC校验错误" "$work/help.txt"
  status=0
  "$wine" cmd /c co2tool --port COM1=x >"$work/port.out" 2>"$work/port.err" || status=$?
  check "--port refused: exit status 2 (was $status)" test "$status" = 2
  check "--port refused in one line" test "$(grep -c . "$work/port.err")" = 1

  step "Ctrl+C ends a --poll 100 --count 0 run with its summary"
  start_sim
  "$wine" co2tool.com --poll 100 --count 0 --log "$(winepath_of "$work/interrupted.csv")" \
    >"$work/interrupted.out" 2>"$work/interrupted.err" &
  local run_pid=$!
  pids+=("$run_pid")
  sleep 3
  kill -INT "$run_pid" 2>/dev/null || true
  local ended=no
  for _ in $(seq 50); do
    kill -0 "$run_pid" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
  done
  status=0
  [ "$ended" = yes ] || kill "$run_pid" 2>/dev/null || true
  wait "$run_pid" || status=$?
  stop_sim
  local sent
  sent=$(sed -n 's/^summary sent=\([0-9]*\) .*/\1/p' "$work/interrupted.out")
  check "Ctrl+C: the run ended within 5 s" test "$ended" = yes
  check "Ctrl+C: exit status 0 (was $status)" test "$status" = 0
  check "Ctrl+C: a summary line (sent=${sent:-none})" test -n "$sent"
  local written=$(($(wc -l <"$work/interrupted.csv") - 1))
  check "Ctrl+C: a record row for each request sent ($written rows)" test "$written" = "${sent:-x}"
}

zip_contents_case
split_reply_case
console_program_cases
console_scan_case

# --- The window closes at once, and the window program's box -------------
# Alt+F4 (Wine's own close, there being no window manager) with COM1 open:
# the process is gone in under half a second.
window_closes_quickly() {
  step "the window closed with the port open"
  wine_unmanaged=1 start_sim
  "$wine" co2tool.exe >"$work/close.out" 2>&1 &
  local close_pid=$! close_window="" started_ms ended_ms gone=no
  pids+=("$close_pid")
  close_window=$(wait_window 300 "^${caption}\$")
  check "a window to close" test -n "$close_window"
  if [ -n "$close_window" ]; then
    sleep 2  # the first paint, the port opened
    started_ms=$(date +%s%3N)
    xdotool windowfocus --sync "$close_window" key alt+F4 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$close_pid" 2>/dev/null || { gone=yes; break; }
      sleep 0.01
    done
    ended_ms=$(date +%s%3N)
    check "Alt+F4 ends the program ($((ended_ms - started_ms)) ms)" test "$gone" = yes
    check "... in under 500 ms, Wine's process end included" test $((ended_ms - started_ms)) -lt 500
  fi
  kill "$close_pid" 2>/dev/null || true
  stop_sim
}

# co2tool.exe given --version opens no window and prints nothing: one box
# names co2tool.com, and the program ends with status 2 once it is closed.
window_program_box() {
  step "co2tool.exe --version: the box naming the console program"
  "$wine" co2tool.exe --version >"$work/exe-version.out" 2>&1 &
  local exe_pid=$! box="" status=0
  pids+=("$exe_pid")
  box=$(wait_window 100 '^CO2传感器工具$')
  check "co2tool.exe --version: a box titled CO2传感器工具" test -n "$box"
  if [ -n "$box" ]; then
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$box")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/exe-box.png"
    xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  fi
  for _ in $(seq 50); do
    kill -0 "$exe_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$exe_pid" 2>/dev/null || true
  wait "$exe_pid" || status=$?
  check "co2tool.exe --version: exit status 2 (was $status)" test "$status" = 2
  check "co2tool.exe --version: nothing on stdout" test ! -s "$work/exe-version.out"
}

# --- 3. The window --------------------------------------------------------
step "the window under Xvfb"
start_xvfb "$work/xvfb.log"
pids+=("$xvfb_pid")
export DISPLAY=":$display"
start_sim
"$wine" co2tool.exe --log "$(winepath_of "$work/window.csv")" >"$work/window.out" 2>&1 &
tool_pid=$!
pids+=("$tool_pid")
window=$(wait_window 300 "^${caption}\$")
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
window_closes_quickly
window_program_box


# --- 7. The trend window --------------------------------------------------
# --trend opens it at start; two reads from the main window give it a line
# and the alarm limit; 保存图片 saves its picture through the system's save
# dialog, the file name typed over the one it offers.
step "--trend under Xvfb"
wait "$tool_pid" 2>/dev/null || true  # the window's run has ended
start_sim
"$wine" co2tool.exe --trend --log "$(winepath_of "$work/trend.csv")" >"$work/trend.out" 2>&1 &
tool_pid=$!
pids+=("$tool_pid")
trend=$(wait_window 300 "^${trend_caption}\$")
window=$(wait_window 300 "^${caption}\$")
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
