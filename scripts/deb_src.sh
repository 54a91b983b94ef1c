#!/usr/bin/env bash
# Makes Debian's source packages reachable for `apt-get source`: when apt has
# no deb-src entry enabled, adds one beside every enabled deb entry, whichever
# form the machine's apt sources take: one-line entries (sources.list as the
# installer and debootstrap write it, sources.list.d/*.list) or deb822
# paragraphs (sources.list.d/*.sources). Entries already enabled are used as
# they are.
#
# Usage: scripts/deb_src.sh [--root DIR]
#   --root DIR  work on the apt configuration under DIR (a copy, for the test)
#               and only write files there; without it the machine's own, and
#               apt-get update runs when a source index has not been fetched.
set -euo pipefail
root=/
while [ $# -gt 0 ]; do
  case $1 in
    --root) root=${2:?--root needs a folder}; shift 2 ;;
    *) echo "deb_src.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
root=${root%/}/
etc=${root}etc/apt
say() { echo "deb-src: $*"; }

# apt's own reading of the configuration under the root: what it would fetch.
targets() { apt-get indextargets --no-release-info -o Dir="$root" --format "$1" 'Created-By: Sources' 2>/dev/null; }

own=co2tool-deb-src
# The files given that exist, but for the ones this script writes; a blank
# line after each ends its last paragraph.
sources() {
  local f
  for f in "$@"; do
    if [ -f "$f" ] && [[ $(basename "$f") != "$own".* ]]; then cat "$f"; echo; fi
  done
}
if [ -n "$(targets '$(SOURCESENTRY)')" ]; then
  say "source entries already enabled ($(targets '$(SOURCESENTRY)' | sed 's/:[0-9]*$//' | sort -u | xargs))"
else
  # One-line form: "deb [options] URI suite components" becomes "deb-src ...";
  # an installation disc has no source packages.
  one_line=$(sources "$etc/sources.list" "$etc"/sources.list.d/*.list | awk '$1 == "deb" && $0 !~ /cdrom:/ { sub(/deb/, "deb-src"); print }')
  # deb822 form: each enabled paragraph whose Types has deb, again with
  # Types: deb-src; its other fields (Signed-By among them) stay as they are.
  deb822=$(sources "$etc"/sources.list.d/*.sources | awk '
    BEGIN { RS = ""; FS = "\n" }
    {
      out = ""; deb = 0; enabled = 1
      for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^#/) continue
        key = tolower(line); sub(/:.*/, "", key)
        value = line; sub(/^[^:]*:[ \t]*/, "", value)
        if (key == "types") {
          if ((" " value " ") ~ /[ \t]deb[ \t]/) deb = 1
          line = "Types: deb-src"
        }
        if (key == "enabled" && tolower(value) ~ /^no/) enabled = 0
        out = out line "\n"
      }
      if (deb && enabled) printf "%s%s", (n++ ? "\n" : ""), out
    }')
  [ -n "$one_line$deb822" ] || { echo "deb_src.sh: no enabled deb entry in ${etc}/sources.list or ${etc}/sources.list.d/" >&2; exit 1; }
  if [ -n "$one_line" ]; then
    printf '# Added by co2tool'"'"'s scripts/deb_src.sh: the source packages of the deb lines.\n%s\n' \
      "$one_line" >"$etc/sources.list.d/$own.list"
    say "added $etc/sources.list.d/$own.list ($(wc -l <<<"$one_line") entries)"
  fi
  if [ -n "$deb822" ]; then
    printf '# Added by co2tool'"'"'s scripts/deb_src.sh: the source packages of the deb entries.\n%s\n' \
      "$deb822" >"$etc/sources.list.d/$own.sources"
    say "added $etc/sources.list.d/$own.sources ($(grep -c '^Types:' <<<"$deb822") entries)"
  fi
  [ -n "$(targets '$(SOURCESENTRY)')" ] || { echo "deb_src.sh: apt still has no source entry" >&2; exit 1; }
fi

# Fetch the source indexes that are not there yet (the machine's own apt only).
if [ "$root" = / ]; then
  missing=0
  while read -r f; do
    compgen -G "$f*" >/dev/null || missing=1   # the name, and whichever compression it is kept in
  done < <(targets '$(FILENAME)')
  if [ "$missing" = 1 ]; then
    say "fetching the source indexes (apt-get update)"
    # shellcheck source=apt.sh
    . "$(dirname "${BASH_SOURCE[0]}")/apt.sh"
    apt_get update -qq
  fi
fi
