#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, and nothing when it is all there.
# The trend window's plot is Debian's QCustomPlot for Qt 6 (libqcustomplot2.1-qt6); its header
# comes from the source package (scripts/qcustomplot.sh), as libqcustomplot-dev would bring Qt 5's
# development packages with it.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libqcustomplot2.1-qt6 qt6-translations-l10n libgl-dev
  fonts-noto-cjk fonts-linuxlibertine fonts-dejavu-core python3-fonttools
  xvfb xauth x11-apps x11-utils xdotool imagemagick libxcb1-dev libxcb-damage0-dev
  mbpoll valgrind python3-pymodbus python3-serial python3-serial-asyncio
  clang libclang-rt-14-dev clang-format
  dpkg-dev file desktop-file-utils help2man lintian man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # shellcheck source=apt.sh
  . "$(dirname "$0")/apt.sh"
  echo "Installing: ${missing[*]}" >&2
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash "$(dirname "$0")/qcustomplot.sh" source >/dev/null
