#!/usr/bin/env bash
# Builds and starts co2tool. Without --device, the tool's COM1 is a simulated
# sensor (co2sim, drifting CO2 value, real line timing) that is stopped when
# the tool exits. Without a display, the tool runs on a virtual one (Xvfb)
# just long enough to write a screenshot.
#
#   bash scripts/start.sh                        # simulated sensor on COM1
#   bash scripts/start.sh --device /dev/ttyUSB0  # a real sensor on COM1
#   bash scripts/start.sh --sim "--bad-crc-every 1"  # more co2sim options (faults, see docs/co2sim.md)
#   bash scripts/start.sh --screenshot shot.png  # where the screenshot goes (no display only)
#   bash scripts/start.sh -- --trend --log r.csv # everything after -- goes to co2tool
set -euo pipefail
cd "$(dirname "$0")/.."

device=""
screenshot="build/co2tool-screenshot.png"
sim_options=()
tool_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --device) device="${2:?--device needs a device path}"; shift 2 ;;
    --sim) read -r -a sim_options <<<"${2:?--sim needs co2sim options}"; shift 2 ;;
    --screenshot) screenshot="${2:?--screenshot needs a file name}"; shift 2 ;;
    --) shift; tool_options=("$@"); break ;;
    -h|--help) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "start.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
# Only what runs here: the tool and the simulated sensor; not the tests.
echo "Building co2tool and co2sim in build/ (88 steps: about half a minute from scratch on 6 cores, seconds when built) ..."
started=$SECONDS
cmake --preset default >/dev/null
cmake --build --preset default --target co2tool co2sim
echo "Built co2tool and co2sim in $((SECONDS - started)) s."

work="$(mktemp -d)"
sim_pid=""
xvfb_pid=""
tool_pid=""
window=""
cleanup() {
  local pid
  for pid in "$tool_pid" "$sim_pid" "$xvfb_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

if [ -z "$device" ]; then
  build/tools/co2sim/co2sim --drift --line-timing ${sim_options[@]+"${sim_options[@]}"} >"$work/sim.out" &
  sim_pid=$!
  wait_for '[ -s "$work/sim.out" ]' 10 || { echo "start.sh: co2sim did not start" >&2; exit 1; }
  device="$(head -n 1 "$work/sim.out")"
  echo "Simulated sensor (co2sim, pid $sim_pid) on $device"
fi
export CO2TOOL_COM1="$device"
echo "COM1 is $CO2TOOL_COM1"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/src/co2tool ${tool_options[@]+"${tool_options[@]}"} &
  tool_pid=$!
  status=0
  wait "$tool_pid" || status=$?
  tool_pid=""
  exit "$status"
fi

echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are empty): running co2tool on a virtual display (Xvfb) for a screenshot."
# Xvfb picks a free display itself and names it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for '[ -s "$work/display" ]' 20 || { echo "start.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

build/src/co2tool ${tool_options[@]+"${tool_options[@]}"} &
tool_pid=$!
# The tool's window is up once a top-level window of class co2tool is viewable.
window_shown() {
  kill -0 "$tool_pid" 2>/dev/null || return 2
  local id
  for id in $(xwininfo -root -tree | awk '/"co2tool"\)/ {print $1}'); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      window="$id"
      return 0
    fi
  done
  return 1
}
if ! wait_for window_shown 30; then
  echo "start.sh: the co2tool window did not show on $DISPLAY" >&2
  exit 1
fi
sleep 1  # let it finish painting
mkdir -p "$(dirname "$screenshot")"
import -window "$window" "$screenshot"
echo "Screenshot of the window: $screenshot"
