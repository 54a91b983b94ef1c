#!/usr/bin/env bash
# Re-cuts the three faces built into co2tool (src/ui/fonts/) from the installed
# fonts, with scripts/subset_font.py (Python's fontTools):
#   ui_cjk.otf   Noto Sans Mono CJK SC: printable ASCII and every non-ASCII
#                character of the string literals in src/;
#   traffic.ttf  DejaVu Sans Mono: ASCII and Latin-1;
#   unit.otf     Linux Libertine Display O: ASCII.
# Run it after adding or changing a Chinese text anywhere in src/, and commit
# what it writes; test_fonts fails while a text has a character the committed
# face lacks. The build itself only embeds the committed files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The first python3 that has fontTools: a python3 of a virtual environment
# may come first on the path without it.
python=""
for candidate in $(type -ap python3) /usr/bin/python3; do
  if "$candidate" -c "import fontTools.subset" 2>/dev/null; then
    python="$candidate"
    break
  fi
done
[ -n "$python" ] || { echo "fonts.sh: no python3 with fontTools (Debian: python3-fonttools)" >&2; exit 1; }

# The installed face's file, wherever the distribution put it.
face_file() {
  local found
  found="$(find /usr/share/fonts /usr/local/share/fonts -name "$1" 2>/dev/null | sort | head -n 1)"
  [ -n "$found" ] || { echo "fonts.sh: no $1 installed (see scripts/setup.sh)" >&2; exit 1; }
  echo "$found"
}

out=src/ui/fonts
mapfile -t sources < <(find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
"$python" scripts/subset_font.py --font "$(face_file NotoSansCJK-Regular.ttc)" --face "Noto Sans Mono CJK SC" \
  --family "Co2tool Sans Mono CJK" --output "$out/ui_cjk.otf" "${sources[@]}"
"$python" scripts/subset_font.py --font "$(face_file DejaVuSansMono.ttf)" --latin-1 \
  --family "Co2tool Traffic Mono" --output "$out/traffic.ttf"
"$python" scripts/subset_font.py --font "$(face_file LinLibertine_DR.otf)" \
  --family "Co2tool Titling" --output "$out/unit.otf"
echo "fonts.sh: wrote $out/ui_cjk.otf, $out/traffic.ttf and $out/unit.otf" >&2
git status --short -- "$out"
