#!/usr/bin/env bash
# Redraws the program icon files in packaging/icons/ (co2tool-16.png ...
# co2tool-240x229.png and co2tool.ico) with co2icons, which draws them with the
# window's own code (src/ui/pictures.cpp). Run it after changing the icon's
# drawing, and commit what it writes: the package and the Windows program take
# the committed files, and test_program_icon fails while they differ from what
# the code draws. Builds co2icons only, in build/ or BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" >/dev/null
cmake --build "$dir" --target co2icons
QT_QPA_PLATFORM=offscreen "$dir/tools/co2icons/co2icons" packaging/icons
echo "icons.sh: wrote packaging/icons/" >&2
git status --short -- packaging/icons
