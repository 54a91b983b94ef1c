#!/usr/bin/env bash
# Builds the Debian package in a Release build (folder build-package, or
# PACKAGE_BUILD_DIR) and checks its contents. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PACKAGE_BUILD_DIR:-build-package}"

bash scripts/setup.sh
# The package holds no tests, so they are not built here.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir"
rm -f "$dir"/co2tool_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$dir/co2tool_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "package.sh: $deb was not made" >&2; ls "$dir"/*.deb >&2 2>/dev/null; exit 1; }

bash packaging/check_package.sh "$deb"
echo "$deb"
