#!/usr/bin/env bash
# The whole Windows build on Debian 12: installs the cross compiler and Wine,
# cross-builds Debian's qtbase and QCustomPlot once into a cache folder outside the checkout,
# cross-builds co2tool.exe, gathers the folder that runs it, zips it as
# build-windows/co2tool-<version>-windows-x64.zip and runs the Wine smoke test
# on it (SKIP_WINE_TEST=1 leaves the test out).
#
# The cache folders are ${XDG_CACHE_HOME:-$HOME/.cache}/co2tool/qtbase-<version>-x86_64-w64-mingw32
# and qcustomplot-<version>-qt<qt version>-x86_64-w64-mingw32 beside it;
# CO2_QT_CACHE names another parent folder. WINDOWS_JOBS caps qtbase's build jobs (8).
# Each is built under a lock and renamed into place when whole (scripts/cached_build.sh),
# so runs from several checkouts at once share one build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${WINDOWS_JOBS:-8}
cache_parent=${CO2_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/co2tool}
out=$root/build-windows

started=$SECONDS
step() { printf '[windows %4ds] %s\n' $((SECONDS - started)) "$*"; }

echo "Windows build: a first run installs packages and cross-builds qtbase: about 10 minutes"
echo "with 8 jobs. With qtbase cached it takes under a minute, half of it the Wine test."

# --- Packages -------------------------------------------------------------
# git names the commit in the zip's SOURCE.txt.
packages=(mingw-w64 wine64 dpkg-dev ninja-build cmake git qt6-base-dev qt6-base-dev-tools
          qt6-translations-l10n zip unzip xvfb xauth xdotool x11-apps imagemagick
          libqcustomplot2.1-qt6)  # the version of QCustomPlot's source package
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  # shellcheck source=apt.sh
  . "$root/scripts/apt.sh"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- qtbase for Windows, built once ---------------------------------------
# The host's Qt supplies moc, rcc and uic (QT_HOST_PATH), so the cross-built Qt
# must be the same version: the source package is pinned to the host's.
qt_deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=${qt_deb_version%%+*}
qt_prefix=$cache_parent/qtbase-$qt_version-$triple
# Builds into $1 and installs into DESTDIR $2 (run by cached_build).
build_qtbase() {
  local work=$1 destdir=$2 src
  $sudo bash "$root/scripts/deb_src.sh"
  step "fetching the source package qt6-base=$qt_deb_version"
  (cd "$work" && apt-get source -qq "qt6-base=$qt_deb_version" >/dev/null)
  src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'qt6-base-*' | head -n1)
  # Debian's tarball drops the Windows tablet headers, so tablet events are off.
  # The bundled zlib, PCRE2, FreeType, HarfBuzz, PNG and JPEG are used: the
  # target has no system copies of them.
  step "configuring qtbase"
  cmake -S "$src" -B "$work/build" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log"; exit 1; }
  step "building qtbase with $jobs jobs (log: $work/build.log)"
  cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 &
  build_pid=$!
  while kill -0 "$build_pid" 2>/dev/null; do
    sleep 30
    kill -0 "$build_pid" 2>/dev/null && step "qtbase: $(grep -o '^\[[0-9]*/[0-9]*\]' "$work/build.log" | tail -n1)"
  done
  wait "$build_pid" || { tail -n 40 "$work/build.log"; exit 1; }
  step "installing qtbase"
  DESTDIR=$destdir cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log"; exit 1; }
  mkdir -p "$destdir$qt_prefix/licenses"
  find "$src" -maxdepth 2 \( -name 'LICENSE*' -o -path '*/LICENSES/*' \) -type f \
    -exec cp {} "$destdir$qt_prefix/licenses/" \;
}
source "$root/scripts/cached_build.sh"
cached_build "qtbase $qt_version for Windows" "$qt_prefix" build_qtbase

# --- QCustomPlot for Windows, built once, beside qtbase ---------------------
# The trend window's plot, from Debian's source package (scripts/qcustomplot.sh).
step "QCustomPlot for Windows"
qcp_prefix=$(bash "$root/scripts/qcustomplot.sh" windows "$qt_prefix")
step "QCustomPlot for Windows: $qcp_prefix"

[ "${WINDOWS_QT_ONLY:-0}" = 1 ] && exit 0

# --- co2tool.exe ----------------------------------------------------------
host_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake
# A build folder made against another Qt keeps that Qt's paths in its cache.
prefix_path="$qt_prefix;$qcp_prefix"
if [ -f "$out/build/CMakeCache.txt" ] &&
   ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix_path" "$out/build/CMakeCache.txt"; then
  rm -rf "$out/build"
fi
step "configuring co2tool for Windows (build-windows/build)"
cmake -S "$root" -B "$out/build" -G Ninja --log-level=WARNING \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix_path" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  -DBUILD_TESTING=OFF >/dev/null
step "building co2tool.exe and its console twin co2tool.com"
cmake --build "$out/build" --target co2tool co2tool_console
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")

# --- The folder and the zip -----------------------------------------------
name=co2tool-$version-windows-x64
folder=$out/$name
step "gathering $name/"
rm -rf "$folder" "$out/$name.zip"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/translations" "$folder/licenses/qt" "$folder/licenses/fonts" \
         "$folder/licenses/mingw-w64"
cp "$out/build/src/co2tool.exe" "$out/build/src/co2tool.com" "$folder/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"

# Every DLL the program and the plugins load, found by walking their imports;
# the system's own DLLs are on every Windows and are not found here.
cxx=$triple-g++-posix
dll_dirs=("$qt_prefix/bin" "$qcp_prefix/bin" "$(dirname "$($cxx -print-libgcc-file-name)")" "/usr/$triple/lib")
find_dll() {
  local dll=$1 dir
  for dir in "${dll_dirs[@]}"; do
    [ -f "$dir/$dll" ] && { echo "$dir/$dll"; return; }
  done
  return 0
}
# The files taken as Debian built them, "<file in the folder>|<file here>",
# for SOURCE.txt and the notices.
from_debian=("translations/qtbase_zh_CN.qm|/usr/share/qt6/translations/qtbase_zh_CN.qm")
pending=("$folder/co2tool.exe" "$folder/co2tool.com" "$folder/platforms/qwindows.dll" "$folder/styles/qwindowsvistastyle.dll")
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $($triple-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -f "$folder/$dll" ] && continue
    found=$(find_dll "$dll")
    [ -n "$found" ] || continue
    cp "$found" "$folder/"
    pending+=("$folder/$dll")
    case $found in "$qt_prefix"/*|"$qcp_prefix"/*) ;; *) from_debian+=("$dll|$found") ;; esac
  done
done
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$folder/qt.conf"
# The standard buttons of the message boxes (确定) in Chinese.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$folder/translations/"

# --- What the zip tells: the quick start, the notices, the source --------
# The package that installed a file here: "package version source source-version".
debian_origin() {
  local package
  package=$(dpkg -S "$(realpath "$1")" 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -n "$package" ] || { echo "windows.sh: no Debian package holds $1" >&2; exit 1; }
  dpkg-query -W -f='${Package} ${Version} ${source:Package} ${source:Version}' "$package"
}
# Notepad before Windows 10 1809 wants CRLF, and a BOM to take the text for UTF-8.
windows_text() {  # windows_text <from> <to>
  { printf '\xef\xbb\xbf'; sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$1"; } >"$2"
}

windows_text "$root/packaging/windows/使用说明.txt" "$folder/使用说明.txt"
windows_text "$root/packaging/windows/NOTICES.txt" "$folder/licenses/NOTICES.txt"
cp "$root/LICENSE" "$folder/licenses/co2tool.txt"
cp "$qt_prefix/licenses/"* "$folder/licenses/qt/"
# QCustomPlot (the trend window's plot, a DLL of its own): GPL 3 or later.
mkdir -p "$folder/licenses/qcustomplot"
cp "$qcp_prefix/licenses/"* "$folder/licenses/qcustomplot/"
# Debian's copyright file of the source package the Qt DLLs are built from
# (the host's Qt is the same version): every bundled part with its licence.
cp "/usr/share/doc/libqt6core6/copyright" "$folder/licenses/qt/qt6-base-copyright.txt"
cp "/usr/share/doc/qt6-translations-l10n/copyright" "$folder/licenses/qt/qt6-translations-copyright.txt"
cp "$root"/src/ui/fonts/LICENSE-*.txt "$folder/licenses/fonts/"
for entry in "${from_debian[@]}"; do
  read -r package _ _ _ <<<"$(debian_origin "${entry#*|}")"
  case $package in
    qt6-*) ;;
    *) cp "/usr/share/doc/$package/copyright" "$folder/licenses/mingw-w64/$package.txt" ;;
  esac
done

commit=$(git -C "$root" rev-parse HEAD 2>/dev/null || echo "unknown (not a git checkout)")
changes="none"
[ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ] && changes="yes"
{
  echo "co2tool $version for Windows (x86-64)"
  echo
  echo "Built by scripts/windows.sh on Debian $(cat /etc/debian_version) from the co2tool"
  echo "source at commit $commit"
  echo "(uncommitted changes: $changes)."
  echo
  echo "Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6PrintSupport.dll, platforms/qwindows.dll and"
  echo "styles/qwindowsvistastyle.dll are Qt $qt_version, cross-built by scripts/windows.sh"
  echo "from Debian's source package qt6-base $qt_deb_version:"
  echo "  apt-get source qt6-base=$qt_deb_version"
  echo "  https://snapshot.debian.org/package/qt6-base/$qt_deb_version/"
  echo "libQCustomPlotQt6.dll is QCustomPlot,"
  echo "cross-built by scripts/qcustomplot.sh from Debian's source package qcustomplot $(dpkg-query -W -f='${Version}' libqcustomplot2.1-qt6):"
  echo "  apt-get source qcustomplot=$(dpkg-query -W -f='${Version}' libqcustomplot2.1-qt6)"
  echo
  echo "Taken as Debian built them (file, binary package and version, source package and version):"
  for entry in "${from_debian[@]}"; do
    printf '  %-30s %s\n' "${entry%%|*}" "$(debian_origin "${entry#*|}" | awk '{print $1 " " $2 ", source " $3 " " $4}')"
  done
  echo
  echo "Compiler: $($cxx --version | head -n 1)"
  echo "  $(debian_origin "$(command -v "$cxx")" | awk '{print $1 " " $2 ", source " $3 " " $4}')"
  echo "  $(dpkg-query -W -f='${Package} ${Version}, source ${source:Package} ${source:Version}' mingw-w64-x86-64-dev)"
  echo "The source of any of these: apt-get source <source package>=<version>, or"
  echo "https://snapshot.debian.org/package/<source package>/<version>/"
} | sed 's/$/\r/' >"$folder/SOURCE.txt"
# The copies lose their symbols (libstdc++-6.dll alone carries 20 MB of them).
find "$folder" \( -name '*.exe' -o -name '*.com' -o -name '*.dll' \) -exec "$triple-strip" --strip-unneeded {} +

(cd "$out" && zip -qr "$name.zip" "$name")
step "made build-windows/$name.zip ($(du -k "$out/$name.zip" | cut -f1) KiB)"

# --- The Wine smoke test --------------------------------------------------
if [ "${SKIP_WINE_TEST:-0}" = 1 ]; then
  step "Wine smoke test skipped (SKIP_WINE_TEST=1)"
  exit 0
fi
bash "$root/scripts/wine_smoke.sh" "$out/$name.zip"
step "done"
