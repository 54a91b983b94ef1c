#!/usr/bin/env bash
# QCustomPlot, the trend window's plot, from Debian's source package
# (qcustomplot) at the version of the installed libqcustomplot2.1-qt6, kept in
# the cache folder beside the Windows qtbase:
#   scripts/qcustomplot.sh source            the source as Debian built the library (its
#                                            patches applied): qcustomplot-<version>-source/.
#                                            The Linux build takes the header from here and
#                                            links Debian's library, so that no Qt 5
#                                            development packages come in with
#                                            libqcustomplot-dev.
#   scripts/qcustomplot.sh windows QT_PREFIX the library cross-built for Windows against the
#                                            Qt in QT_PREFIX, with its licence:
#                                            qcustomplot-<version>-qt<qt version>-x86_64-w64-mingw32/
# Each folder is built under a lock and renamed into place once whole
# (scripts/cached_build.sh), so runs from several checkouts at once share one
# build; it is kept once there. Prints the folder on stdout.
# The cache folder is ${XDG_CACHE_HOME:-$HOME/.cache}/co2tool, or CO2_QT_CACHE.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

triple=x86_64-w64-mingw32
cache_parent=${CO2_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/co2tool}
say() { echo "qcustomplot: $*" >&2; }
step() { say "$*"; }  # cached_build's messages, kept off stdout
# shellcheck source=cached_build.sh
source "$root/scripts/cached_build.sh"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

version=$(dpkg-query -W -f='${Version}' libqcustomplot2.1-qt6 2>/dev/null || true)
[ -n "$version" ] || { say "libqcustomplot2.1-qt6 is not installed (scripts/setup.sh installs it)"; exit 1; }
source_dir=$cache_parent/qcustomplot-$version-source

# Fetches the source package into $1 and puts it into DESTDIR $2 (run by cached_build).
fetch_into() {
  local work=$1 destdir=$2 unpacked
  $sudo bash "$root/scripts/deb_src.sh" >&2
  say "fetching the source package qcustomplot=$version"
  (cd "$work" && apt-get source -qq "qcustomplot=$version" >"$work/fetch.log" 2>&1) \
    || { cat "$work/fetch.log" >&2; return 1; }
  unpacked=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'qcustomplot-*' | head -n1)
  [ -f "$unpacked/qcustomplot.h" ] || { say "no qcustomplot.h in the source package"; return 1; }
  mkdir -p "$(dirname "$destdir$source_dir")"
  mv -T "$unpacked" "$destdir$source_dir"
}

fetch_source() { cached_build "QCustomPlot's source $version" "$source_dir" fetch_into; }

# Cross-builds the library into $1 and installs it into DESTDIR $2 (run by cached_build).
build_into() {
  local work=$1 destdir=$2 host_cmake_dir
  host_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake
  say "cross-building QCustomPlot $version for Windows (a minute or two: one large file)"
  # Its own CMake project, as Debian builds it: a DLL with its import library.
  cmake -S "$source_dir" -B "$work" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DUSE_QT_VERSION=6 \
    -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; return 1; }
  cmake --build "$work" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; return 1; }
  cmake --install "$work" --prefix "$destdir$prefix" >"$work/install.log" 2>&1 \
    || { tail -n 40 "$work/install.log" >&2; return 1; }
  mkdir -p "$destdir$prefix/licenses"
  cp "$source_dir/GPL.txt" "$destdir$prefix/licenses/GPL.txt"
  cp "$source_dir/debian/copyright" "$destdir$prefix/licenses/copyright.txt"
}

build_windows() {
  qt_prefix=$1
  local qt_version
  qt_version=$(basename "$qt_prefix" | sed -n "s/^qtbase-\(.*\)-$triple\$/\1/p")
  [ -f "$qt_prefix/.complete" ] && [ -n "$qt_version" ] || { say "no Windows qtbase in $qt_prefix"; exit 1; }
  prefix=$cache_parent/qcustomplot-$version-qt$qt_version-$triple
  if [ ! -f "$prefix/.complete" ]; then
    fetch_source
    cached_build "QCustomPlot $version for Windows" "$prefix" build_into
  fi
  echo "$prefix"
}

case "${1:-}" in
  source)
    fetch_source
    echo "$source_dir"
    ;;
  windows)
    [ $# -eq 2 ] || { say "usage: scripts/qcustomplot.sh windows QT_PREFIX"; exit 2; }
    build_windows "$2"
    ;;
  *)
    say "usage: scripts/qcustomplot.sh source | windows QT_PREFIX"
    exit 2
    ;;
esac
