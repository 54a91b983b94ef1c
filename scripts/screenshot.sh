#!/usr/bin/env bash
# Builds the tool, runs it on a virtual X server at 96 dpi with COM1 pointed at
# a simulated sensor, and saves a picture of the window as docs/screenshot.png.
# Usage: scripts/screenshot.sh [output.png]   (BUILD_DIR as for build.sh)
set -euo pipefail
# shellcheck source=xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot.png}"
dir="${BUILD_DIR:-build}"
program="${CO2TOOL_PROGRAM:-$dir/src/co2tool}"
sim="$dir/tools/co2sim/co2sim"
caption="RT3310C及RV3310C系列VantrelCO2传感器工具软件"

bash scripts/build.sh

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
start_xvfb "$work/xvfb.log"
pids+=("$xvfb_pid")
export DISPLAY=":$display"
unset QT_QPA_PLATFORM

# The simulated sensor prints the path of its pseudo-terminal first.
if [ -x "$sim" ]; then
  "$sim" >"$work/sim.out" 2>"$work/sim.err" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
  done
  CO2TOOL_COM1="$(head -n 1 "$work/sim.out")"
  export CO2TOOL_COM1
  echo "COM1 is the simulated sensor on $CO2TOOL_COM1" >&2
else
  echo "no $sim: the tool runs without a sensor" >&2
fi

"$program" >"$work/tool.log" 2>&1 &
pids+=($!)

# Wait until the window is mapped, let its first paint settle, then take the
# whole screen and cut the window out of it.
mkdir -p "$(dirname "$out")"
geometry=""
for _ in $(seq 100); do
  sleep 0.2
  geometry="$(timeout 5 xwininfo -root -tree 2>/dev/null | grep -F "\"$caption\"" | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | head -n 1 || true)"
  [ -n "$geometry" ] && break
done
[ -n "$geometry" ] || { echo "the window did not appear" >&2; cat "$work/tool.log" >&2; exit 1; }
sleep 1
# With a sensor on COM1, press "单次" once so that the picture shows a read:
# the request, the reply and the values. The button's centre, in pixels from
# the window's corner: frame (2640, 2280) + button (2880, 3720) + half its
# size (975 x 375), in twips / 15.
if [ -n "${CO2TOOL_COM1:-}" ]; then
  origin="${geometry#*+}"
  x=$(( ${origin%+*} + (2640 + 2880 + 975 / 2) / 15 ))
  y=$(( ${origin#*+} + (2280 + 3720 + 375 / 2) / 15 ))
  xdotool mousemove "$x" "$y" click 1
  sleep 1
  xdotool mousemove 0 0
  sleep 0.5
fi
timeout 20 xwd -root -silent >"$work/screen.xwd"
convert "xwd:$work/screen.xwd" -crop "$geometry" +repage "$out"
echo "wrote $out (window $geometry)" >&2
