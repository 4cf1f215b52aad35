#!/usr/bin/python3
"""Builds the tiny font files under tests/commands/fonts/ (run again only to change them)."""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont
from fontTools.ttLib.tables._n_a_m_e import NameRecord

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fonts")

WIN, MAC = 3, 1
# zh-TW sorts before en-US in the compiled table, so the move to the front is exercised.
EN_US, ZH_TW = 0x0409, 0x0404


def record(name_id, text, platform=WIN, language=EN_US):
    r = NameRecord()
    r.nameID, r.platformID = name_id, platform
    r.platEncID = 1 if platform == WIN else 0
    r.langID = language if platform == WIN else 0
    r.string = text.encode("utf_16_be") if platform == WIN else text.encode("mac_roman")
    return r


def base_font(cff=False):
    fb = FontBuilder(1000, isTTF=not cff)
    fb.setupGlyphOrder([".notdef"])
    fb.setupCharacterMap({})
    if cff:
        pen = T2CharStringPen(500, None)
        fb.setupCFF("Fixture", {"FullName": "Fixture"}, {".notdef": pen.getCharString()}, {})
    else:
        fb.setupGlyf({".notdef": TTGlyphPen(None).glyph()})
    fb.setupHorizontalMetrics({".notdef": (500, 0)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Placeholder", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    return fb.font


def with_names(records, cff=False):
    font = base_font(cff)
    font["name"].names = records
    return font


def save(font, file_name):
    font.save(os.path.join(HERE, file_name))


def main():
    os.makedirs(HERE, exist_ok=True)
    # Typographic family (16) present: it wins over the legacy family (1).
    save(with_names([record(1, "Legacy Family"), record(16, "Typo Family"), record(6, "TypoFamily-Regular")]),
         "typographic.ttf")
    # Only Macintosh Roman records, with a byte above 0x7F.
    save(with_names([record(1, "Café Mac", MAC), record(6, "CafeMac-Regular", MAC)]), "mac_only.ttf")
    # Chinese first, US English later: the English name is moved to the front.
    save(with_names([record(1, "中文家族", WIN, ZH_TW), record(1, "English Family"), record(6, "EnglishFamily")]),
         "languages.ttf")
    # No US-English Unicode name: the first Mac Roman name joins, and being Mac English it goes first.
    save(with_names([record(1, "中文", WIN, ZH_TW), record(1, "Mac One", MAC), record(1, "Mac Two", MAC),
                     record(6, "MacFallback", MAC)]), "mac_fallback.ttf")
    # A family name but no PostScript name: the face is skipped.
    save(with_names([record(1, "Nameless PS")]), "no_postscript.ttf")
    # A CFF-flavoured OpenType font ("OTTO").
    save(with_names([record(1, "Cff Family"), record(6, "CffFamily")], cff=True), "cff.otf")
    # A collection: two members share a family, the third adds another.
    collection = TTCollection()
    collection.fonts = [
        with_names([record(1, "Shared"), record(2, "Regular"), record(6, "Shared-Regular")]),
        with_names([record(1, "Shared"), record(2, "Bold"), record(6, "Shared-Bold")]),
        with_names([record(1, "Other"), record(6, "Other-Regular")]),
    ]
    collection.save(os.path.join(HERE, "collection.ttc"))


if __name__ == "__main__":
    sys.exit(main())
