#!/usr/bin/env bash
# scripts/deb_src.sh on copies of the apt setups a Debian 12 machine may have:
# after it, apt itself (reading the copy) must fetch the source indexes of
# exactly the enabled deb entries, or of those already enabled; nothing is
# written when source entries are there, and a machine without any entry is
# refused with a message.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/deb_src.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

D=http://deb.debian.org/debian
S=http://security.debian.org/debian-security
debootstrap_list="deb $D bookworm main"
installer_list="#deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 DVD Binary-1 with firmware 20240210-11:28]/ bookworm contrib main non-free-firmware

deb $D/ bookworm main non-free-firmware
# deb-src $D/ bookworm main non-free-firmware

deb $S bookworm-security main non-free-firmware
deb $D/ bookworm-updates main non-free-firmware"
installer_src_list="$installer_list
deb-src $D/ bookworm main non-free-firmware"
disc_list="deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 DVD Binary-1]/ bookworm contrib main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $D bookworm main contrib"
debian_sources="Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: $D
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $S
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
both_sources="Types: deb deb-src
URIs: $D
Suites: bookworm
Components: main"
disabled_sources="Types: deb
URIs: $D
Suites: bookworm
Components: main contrib

Types: deb
URIs: http://deb.example.org/debian
Suites: bookworm
Components: main
Enabled: no"

# case | sources.list | sources.list.d/debian.sources | the source indexes apt fetches after
# (URI suite component, sorted) | the file written, or "" for none
cases=(
  "debootstrap|$debootstrap_list||$D/ bookworm main|co2tool-deb-src.list"
  "installer, no deb-src|$installer_list||$D/ bookworm main
$D/ bookworm non-free-firmware
$D/ bookworm-updates main
$D/ bookworm-updates non-free-firmware
$S/ bookworm-security main
$S/ bookworm-security non-free-firmware|co2tool-deb-src.list"
  "installer with deb-src|$installer_src_list||$D/ bookworm main
$D/ bookworm non-free-firmware|"
  "disc and options|$disc_list||$D/ bookworm contrib
$D/ bookworm main|co2tool-deb-src.list"
  "deb822||$debian_sources|$D/ bookworm main
$D/ bookworm-updates main
$S/ bookworm-security main|co2tool-deb-src.sources"
  "deb822 deb and deb-src||$both_sources|$D/ bookworm main|"
  "deb822 disabled entry||$disabled_sources|$D/ bookworm contrib
$D/ bookworm main|co2tool-deb-src.sources"
)

for case in "${cases[@]}"; do
  IFS='|' read -r -d '' name list sources expected written <<<"$case" || true
  written=${written%$'\n'}
  root=$tmp/${name// /_}
  mkdir -p "$root/etc/apt/sources.list.d"
  [ -z "$list" ] || printf '%s\n' "$list" >"$root/etc/apt/sources.list"
  [ -z "$sources" ] || printf '%s\n' "$sources" >"$root/etc/apt/sources.list.d/debian.sources"
  before=$(cd "$root" && find etc -type f | sort)
  if ! out=$(bash "$script" --root "$root" 2>&1); then
    fail "$name: deb_src.sh failed: $out"
    continue
  fi
  got=$(apt-get indextargets --no-release-info -o Dir="$root/" --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
        'Created-By: Sources' | sort -u)
  [ "$got" = "$expected" ] || fail "$name: apt fetches the sources of
$got
instead of
$expected"
  new=$(cd "$root" && find etc -type f | sort | comm -13 <(echo "$before") -)
  [ "$new" = "${written:+etc/apt/sources.list.d/$written}" ] || fail "$name: wrote '$new', not '$written'"
  [ -n "$written" ] || grep -q "already enabled" <<<"$out" || fail "$name: does not say the entries are enabled: $out"
  # A second run finds its own entries and changes nothing.
  again=$(bash "$script" --root "$root" 2>&1) && grep -q "already enabled" <<<"$again" \
    || fail "$name: a second run did not find the entries: $again"
  [ "$failures" = 0 ] && echo "ok: $name"
done

# No entry at all: refused, with the folder named.
root=$tmp/empty
mkdir -p "$root/etc/apt/sources.list.d"
printf '# deb %s bookworm main\n' "$D" >"$root/etc/apt/sources.list"
if out=$(bash "$script" --root "$root" 2>&1); then
  fail "no entry: deb_src.sh succeeded: $out"
else
  grep -q "no enabled deb entry" <<<"$out" && echo "ok: no entry is refused" || fail "no entry: message '$out'"
fi

[ "$failures" = 0 ] || { echo "test_deb_src: $failures check(s) failed" >&2; exit 1; }
echo "test_deb_src: all checks passed"
