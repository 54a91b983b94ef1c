#!/usr/bin/env bash
# Runs a test on a virtual X server of its own (Xvfb), through Qt's xcb
# platform: for what only a real X server shows.
set -euo pipefail
# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"
log="$(mktemp)"
start_xvfb "$log"
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$log"' EXIT
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
