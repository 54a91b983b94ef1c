#!/usr/bin/env python3
"""Cuts one of the window's faces down to the characters the tool can show.

    subset_font.py --font NotoSansCJK-Regular.ttc --face "Noto Sans Mono CJK SC"
                   --family "Co2tool Sans Mono CJK" --output ui_cjk.otf SOURCE...
    subset_font.py --font DejaVuSansMono.ttf --latin-1
                   --family "Co2tool Traffic Mono" --output traffic.ttf

scripts/fonts.sh runs it for the three faces that src/ui/fonts/ holds.

The characters are printable ASCII (whatever is typed into a box), Latin-1
with --latin-1, and every non-ASCII character of the string literals in
SOURCE: the window's texts and all its messages. Outlines, hints, metrics and
layout features are kept as they are, so the texts render as with the
installed face. The family is renamed: the fonts' licences ask it of a
modified version, and under its own name the subset cannot be mistaken for
the installed face.
"""
import argparse
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def characters(sources, latin1):
    wanted = set(range(0x20, 0x7F))
    if latin1:
        wanted.update(range(0xA0, 0x100))
    for path in sources:
        with open(path, encoding="utf-8") as f:
            for literal in STRING_LITERAL.finditer(f.read()):
                wanted.update(ord(c) for c in literal.group(1) if ord(c) > 0x7F)
    return wanted


def open_face(path, face):
    if path.lower().endswith((".ttc", ".otc")):
        if not face:
            sys.exit(f"subset_font: {path} is a collection: name the face with --face")
        for font in TTCollection(path).fonts:
            if font["name"].getDebugName(1) == face:
                return font
        sys.exit(f"subset_font: no face {face!r} in {path}")
    return TTFont(path)


def rename(font, family):
    postscript = family.replace(" ", "") + "-Regular"
    names = {1: family, 3: postscript, 4: family, 6: postscript}
    table = font["name"]
    for record in list(table.names):
        if record.nameID in (16, 17):  # typographic names would bring the old family back
            table.removeNames(nameID=record.nameID)
    for record in table.names:
        if record.nameID in names:
            record.string = names[record.nameID]
    if "CFF " in font:
        cff = font["CFF "].cff
        top = cff[cff.fontNames[0]]
        top.FamilyName = family
        top.FullName = family
        cff.fontNames = [postscript]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", required=True)
    parser.add_argument("--face", help="the face's family in a collection (.ttc)")
    parser.add_argument("--family", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--latin-1", dest="latin1", action="store_true")
    parser.add_argument("sources", nargs="*")
    args = parser.parse_args()

    font = open_face(args.font, args.face)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]  # keeps the copyright, licence and trademark notices
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # FontForge's timestamps, nothing a renderer reads
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=characters(args.sources, args.latin1))
    subsetter.subset(font)
    rename(font, args.family)
    # The original face's date stays: the same sources give the same file,
    # so a subset re-cut without a new character shows no change.
    font.recalcTimestamp = False
    font.save(args.output)


if __name__ == "__main__":
    main()
