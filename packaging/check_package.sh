#!/usr/bin/env bash
# Checks a built co2tool .deb: its file list (exactly what should be installed),
# its control fields and dependencies, lintian (no error, no warning), and,
# unpacked into a throwaway root, the copyright file and the changelog, that
# the manual pages name every option of the programs' --help, that the
# desktop entry's Exec and Icon resolve and that the two programs start.
# Usage: packaging/check_package.sh path/to/co2tool_<version>_<arch>.deb
set -euo pipefail
deb="$(realpath "$1")"
src="$(cd "$(dirname "$0")/.." && pwd)"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

name="$(basename "$deb" .deb)"              # co2tool_<version>_<arch>
IFS=_ read -r pkg version arch <<<"$name"
[ "$pkg" = co2tool ] && [ -n "$version" ] && [ -n "$arch" ] || { echo "FAIL: file name $name is not co2tool_<version>_<arch>.deb" >&2; exit 1; }

# --- files --------------------------------------------------------------
expected=(
  ./usr/bin/co2sim
  ./usr/bin/co2tool
  ./usr/share/applications/co2tool.desktop
  ./usr/share/doc/co2tool/README.Debian
  ./usr/share/doc/co2tool/changelog.gz
  ./usr/share/doc/co2tool/copyright
  ./usr/share/doc/co2tool/fonts/LICENSE-DejaVuSansMono.txt
  ./usr/share/doc/co2tool/fonts/LICENSE-LinuxLibertineDisplay.txt
  ./usr/share/doc/co2tool/fonts/LICENSE-NotoSansMonoCJK.txt
  ./usr/share/doc/co2tool/guide.zh-CN.md
  ./usr/share/icons/hicolor/16x16/apps/co2tool.png
  ./usr/share/icons/hicolor/24x24/apps/co2tool.png
  ./usr/share/icons/hicolor/32x32/apps/co2tool.png
  ./usr/share/icons/hicolor/48x48/apps/co2tool.png
  ./usr/share/man/man1/co2sim.1.gz
  ./usr/share/man/man1/co2tool.1.gz
)
# The guide's picture ships when the source tree has one.
[ -f "$src/docs/screenshot.png" ] && expected+=(./usr/share/doc/co2tool/screenshot.png)

# Every entry that is not a directory: regular files and links alike.
actual="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
if [ "$actual" = "$wanted" ]; then
  pass "files: exactly the ${#expected[@]} expected"
else
  fail "files differ from the expected list (< expected, > in the package):"
  diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]' >&2 || true
fi
if dpkg-deb -c "$deb" | awk '{print $2}' | grep -qv '^root/root$'; then
  fail "files not owned by root/root"
fi

# --- control fields -----------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = co2tool ] && pass "Package co2tool" || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] && pass "Version $version" || fail "Version '$(field Version)' does not match the file name"
[ "$(field Architecture)" = "$arch" ] && pass "Architecture $arch" || fail "Architecture '$(field Architecture)' does not match the file name"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is not this machine's"
for f in Maintainer Section Priority Description; do
  [ -n "$(field "$f")" ] && pass "$f: $(field "$f" | head -1)" || fail "no $f field"
done
field Description | grep -q 'adduser \$USER dialout' && pass "Description explains the dialout group" \
  || fail "Description does not explain the dialout group"

depends="$(field Depends)"
dep_names="$(tr ',' '\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' | sort)"
# What the programs need without linking it: a platform plugin, and Qt's
# translations for the message boxes' buttons. The faces are built in, so no
# font package.
unlinked="qt6-qpa-plugins qt6-translations-l10n"
for p in $unlinked; do
  grep -qx "$p" <<<"$dep_names" && pass "Depends names $p" || fail "Depends lacks $p: $depends"
done
fonts="$(grep '^fonts-' <<<"$dep_names" || true)"
[ -z "$fonts" ] && pass "Depends names no font package" || fail "Depends names a font package: $fonts"
# Qt's own translated texts (the file dialog) need a CJK face of the system.
field Recommends | grep -Eq '(^|[ |])fonts-wqy-microhei( |$)' && pass "Recommends a CJK face: $(field Recommends)" \
  || fail "Recommends names no CJK face: '$(field Recommends)'"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# What the binaries link must be in Depends, and Depends holds nothing else
# but the unlinked needs above.
mkdir -p "$root/.shlibs/debian"
printf 'Source: co2tool\n\nPackage: co2tool\nArchitecture: any\n' >"$root/.shlibs/debian/control"
found="$(cd "$root/.shlibs" && dpkg-shlibdeps -O -e "$root/usr/bin/co2tool" -e "$root/usr/bin/co2sim" 2>/dev/null \
  | sed -n 's/^shlibs:Depends=//p')"
if [ -z "$found" ]; then
  fail "dpkg-shlibdeps found nothing"
else
  linked="$(tr ',' '\n' <<<"$found" | sed 's/(.*)//; s/|.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u)"
  missing="$(comm -23 <(echo "$linked") <(echo "$dep_names") | xargs)"
  extra="$(comm -13 <(echo "$linked") <(echo "$dep_names") | grep -vxF -f <(tr ' ' '\n' <<<"$unlinked") | xargs || true)"
  [ -z "$missing" ] && pass "Depends covers what dpkg-shlibdeps finds ($found)" \
    || fail "Depends lacks what the binaries link: $missing"
  [ -z "$extra" ] && pass "Depends names nothing the programs do not use" \
    || fail "Depends names what nothing links nor needs: $extra"
fi

# --- lintian ------------------------------------------------------------
if command -v lintian >/dev/null; then
  tags="$(lintian --fail-on none "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)"
  [ -z "$tags" ] && pass "lintian: no error, no warning" || fail "lintian:
$tags"
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi

# --- copyright and changelog -------------------------------------------
doc="$root/usr/share/doc/co2tool"
if [ -f "$doc/copyright" ]; then
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" \
    && pass "copyright is machine-readable (DEP-5)" || fail "copyright has no DEP-5 Format line"
  grep -A2 -x 'Files: \*' "$doc/copyright" | grep -qx 'License: GPL-3+' \
    && pass "copyright: the program is GPL-3+" || fail "copyright does not name the program's licence GPL-3+"
  for face in "$src"/src/ui/fonts/*.otf "$src"/src/ui/fonts/*.ttf; do
    f="src/ui/fonts/$(basename "$face")"
    licence="$(awk -v f="$f" '/^Files:/ {hit = (" " $0 " ") ~ (" " f " ")} hit && /^License:/ {print $2; exit}' "$doc/copyright")"
    [ -n "$licence" ] && pass "copyright: the built-in face $f is $licence" || fail "copyright has no Files paragraph for $f"
  done
else
  fail "no copyright file"
fi
zcat "$doc/changelog.gz" >"$root/changelog" 2>/dev/null || true
changelog_version="$(dpkg-parsechangelog -l "$root/changelog" -S Version 2>/dev/null || true)"
[ "$changelog_version" = "$version" ] && pass "changelog.gz: latest entry $changelog_version" \
  || fail "changelog.gz's latest entry is '$changelog_version', the package $version"

# --- manual pages -------------------------------------------------------
# Every option that --help lists (the names at the start of its option lines)
# must be in the page, as a word of its own.
for program in co2tool co2sim; do
  page="$root/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || { fail "no manual page for $program"; continue; }
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)"
  [ -z "$warnings" ] && pass "$program(1) renders without warnings" || fail "$program(1): $warnings"
  text="$(LC_ALL=C.UTF-8 MANWIDTH=1000 man --nh --nj -l "$page" 2>/dev/null | col -b)"
  options="$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$program" --help 2>&1 \
    | sed -n 's/^ \{1,4\}\(-[^ ].*\)$/\1/p' | sed 's/   *.*//' \
    | grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[ ,]*//' | sort -u)"
  [ "$(wc -l <<<"$options")" -ge 3 ] || { fail "$program --help lists no options: $options"; continue; }
  absent=""
  for option in $options; do
    grep -qE -- "(^|[^-A-Za-z0-9])$option([^A-Za-z0-9-]|\$)" <<<"$text" || absent="$absent $option"
  done
  [ -z "$absent" ] && pass "$program(1) names all $(wc -l <<<"$options") options of --help" \
    || fail "$program(1) lacks options of --help:$absent"
done

# --- desktop entry ------------------------------------------------------
desktop="$root/usr/share/applications/co2tool.desktop"
if [ -f "$desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    out="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$out" ] && pass "desktop-file-validate: clean" \
      || fail "desktop-file-validate: $out"
  else
    echo "skip: desktop-file-validate not installed"
  fi
  key() { sed -n "s/^$1=//p" "$desktop" | head -1; }
  for k in Name 'Name\[zh_CN\]' Comment 'Comment\[zh_CN\]'; do
    v="$(key "$k")"
    # Chinese text: at least one character outside ASCII.
    LC_ALL=C grep -q '[^ -~]' <<<"$v" && pass "${k//\\/}=$v" || fail "${k//\\/} is not Chinese: '$v'"
  done
  [ "$(key Terminal)" = false ] && pass "Terminal=false" || fail "Terminal is '$(key Terminal)'"
  key Categories | grep -Eq '(^|;)(Utility|Development);' && pass "Categories=$(key Categories)" \
    || fail "Categories '$(key Categories)' has neither Utility nor Development"

  exec_cmd="$(key Exec | awk '{print $1}')"
  # Exec names a program on PATH; in the installed tree that is usr/bin.
  [ "$exec_cmd" = co2tool ] && [ -x "$root/usr/bin/$exec_cmd" ] && pass "Exec=$exec_cmd resolves to usr/bin/$exec_cmd" \
    || fail "Exec '$exec_cmd' does not resolve in usr/bin"

  icon="$(key Icon)"
  [ "$icon" = co2tool ] || fail "Icon is '$icon', not co2tool"
  for size in 16 24 32 48; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    if [ -f "$png" ] && file -b "$png" | grep -q "PNG image data, $size x $size,"; then
      pass "Icon=$icon resolves at ${size}x${size}: $(file -b "$png")"
    else
      fail "Icon=$icon: no ${size}x${size} PNG at hicolor/${size}x${size}/apps ($( [ -f "$png" ] && file -b "$png"))"
    fi
  done
else
  fail "no desktop entry"
fi

# --- the unpacked programs run -----------------------------------------
for b in bin/co2tool bin/co2sim; do
  if [ -e "$root/usr/$b" ]; then
    if ldd "$root/usr/$b" | grep -q 'not found'; then
      fail "$b: libraries not found: $(ldd "$root/usr/$b" | grep 'not found' | tr -s ' \t' ' ')"
    else
      pass "$b: every library it links is found"
    fi
  fi
done

# The simulated sensor prints the device it serves; the tool opens it as COM1,
# opens the trend window, and must still be running a moment later.
if [ -x "$root/usr/bin/co2sim" ] && [ -x "$root/usr/bin/co2tool" ]; then
  coproc SIM { exec "$root/usr/bin/co2sim"; }
  sim_pid=$SIM_PID
  device=""
  read -r -t 10 device <&"${SIM[0]}" || true
  if [ -n "$device" ] && [ -c "$device" ]; then
    pass "co2sim serves $device"
    CO2TOOL_COM1="$device" QT_QPA_PLATFORM=offscreen "$root/usr/bin/co2tool" --trend >"$root/co2tool.log" 2>&1 &
    tool_pid=$!
    sleep 3
    if kill -0 "$tool_pid" 2>/dev/null; then
      pass "co2tool --trend from the package starts and keeps running"
      kill "$tool_pid"
    else
      wait "$tool_pid" && rc=0 || rc=$?
      fail "co2tool from the package ended at once (exit $rc): $(head -5 "$root/co2tool.log")"
    fi
    wait "$tool_pid" 2>/dev/null || true
  else
    fail "co2sim printed no device path ('$device')"
  fi
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
fi

if [ "$failures" -ne 0 ]; then
  echo "check_package: $failures check(s) failed for $(basename "$deb")" >&2
  exit 1
fi
echo "check_package: all checks passed for $(basename "$deb")"
