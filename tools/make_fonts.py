#!/usr/bin/env python3
"""Makes the display faces that stand in for the product's own display fonts, which cannot ship.

Freely licensed faces from Debian's font packages are cut down to what a broadcast graphic uses (ASCII,
common punctuation and the 3755 common hanzi of GB 2312 level 1):

    make_fonts.py faces <folder>            one face per source, the pages' own font assets
    make_fonts.py install <faces> <folder>  the installation's "fonts" folder: one file per product font
                                            name, each carrying inside it the family names pages ask for

A face newer than its source is left alone, so later runs are quick. A source that is not
installed is reported and skipped (tools/setup.sh installs them all).
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

# face: (source file, family inside a collection, file name of the cut-down face)
SOURCES = {
    "sans-bold": ("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK SC", "standin-sans-bold.otf"),
    "serif-bold": ("/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", "Noto Serif CJK SC", "standin-serif-bold.otf"),
    "brush": ("/usr/share/fonts/truetype/arphic/ukai.ttc", "AR PL UKai CN", "standin-brush.ttf"),
    "hand": ("/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", None, "standin-hand.ttf"),
    "digits": ("/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf", None, "standin-digits.ttf"),
    "condensed": ("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", None, "standin-condensed.ttf"),
}

# product font file: (face, English family, Chinese family or None). pages/src/shell/fonts.ts keeps the
# same table from file to face.
FONTS = {
    "AaJianHaoTi-2.ttf": ("serif-bold", "AaJianHaoTi", "Aa剑豪体"),
    "ChuangKeTieJinGangTi-2.otf": ("sans-bold", "ChuangKeTieJinGangTi", "创客贴金刚体"),
    "DS-DIGI-1.ttf": ("digits", "DS-Digital", None),
    "DouyinSansBold.ttf": ("sans-bold", "DouyinSans", "抖音美好体"),
    "Frick0.3-Condensed-2.otf": ("condensed", "Frick0.3 Condensed", None),
    "HuXiaoBoNanShenTi-2.otf": ("sans-bold", "HuXiaoBoNanShenTi", "胡晓波男神体"),
    "LianMengQiYiLuShuaiZhengRuiHeiTi-2.ttf": ("sans-bold", "LianMengQiYiLuShuaiZhengRuiHeiTi", "联盟起艺卢帅正锐黑体"),
    "QianTuBiFengShouXieTi-2.ttf": ("brush", "QianTuBiFengShouXieTi", "千图笔锋手写体"),
    "QianTuMaKeShouXieTi-2.ttf": ("hand", "QianTuMaKeShouXieTi", "千图马克手写体"),
    "QianTuXiaoTuTi-2.ttf": ("hand", "QianTuXiaoTuTi", "千图小兔体"),
    "Slidefu-Regular-2.ttf": ("condensed", "Slidefu", None),
    "YeZiGongChangXiaoShiTou-2.ttf": ("hand", "YeZiGongChangXiaoShiTou", "字体工厂小石头"),
    "YouSheBiaoTiYuan-2.otf": ("sans-bold", "YouSheBiaoTiYuan", "优设标题圆"),
    "ZiHunBianTaoTi-2.ttf": ("serif-bold", "ZiHunBianTaoTi", "字魂扁桃体"),
    "ZiKuJiangHuGuFengTi-2.ttf": ("brush", "ZiKuJiangHuGuFengTi", "字库江湖古风体"),
    "ZiKuXingQiuFeiYangTi-2.ttf": ("sans-bold", "ZiKuXingQiuFeiYangTi", "字库星球飞扬体"),
    "ZiZhiQuXiMaiTi-2.ttf": ("hand", "ZiZhiQuXiMaiTi", "字制区喜脉体"),
    "dingliexidafont-20250329V2-2.ttf": ("serif-bold", "dingliexidafont", "鼎猎西大字体"),
    "优设标题黑.ttf": ("sans-bold", "YouSheBiaoTiHei", "优设标题黑"),
    "斗鱼追光体.otf": ("sans-bold", "DOUYU Font", "斗鱼追光体"),
}

US_ENGLISH, SIMPLIFIED_CHINESE = 0x0409, 0x0804


def characters():
    chars = set(range(0x20, 0x7F)) | set(range(0x3000, 0x3020)) | set(range(0xFF01, 0xFF5F))
    chars |= {0x00B7, 0x00D7, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026}
    for row in range(0xB0, 0xD8):
        for cell in range(0xA1, 0xFF):
            try:
                chars.add(ord(bytes([row, cell]).decode("gb2312")))
            except UnicodeDecodeError:
                pass
    return chars


def open_source(path, family):
    if not path.endswith(".ttc"):
        return TTFont(path)
    for font in TTCollection(path).fonts:
        if family in {record.toUnicode() for record in font["name"].names if record.nameID in (1, 16)}:
            return font
    raise LookupError(f"{family} not in {path}")


# Raise when the faces must be made again (another cut, other sources); tools/make-fonts.sh keeps one cache
# folder per version.
FACES_VERSION = 1


def up_to_date(target, *sources):
    return os.path.exists(target) and os.path.getmtime(target) > max(os.path.getmtime(s) for s in sources)


def save(font, target):
    temporary = target + ".tmp"
    font.save(temporary)
    os.replace(temporary, target)


def make_faces(folder):
    os.makedirs(folder, exist_ok=True)
    chars = None
    for path, family, file in SOURCES.values():
        target = os.path.join(folder, file)
        if not os.path.exists(path):
            print(f"[fonts] {file}: {path} is not installed; skipped", file=sys.stderr)
            continue
        if up_to_date(target, path):
            continue
        chars = chars or characters()
        font = open_source(path, family)
        options = subset.Options()
        options.name_IDs = ["*"]
        options.name_languages = ["*"]
        options.layout_features = ["*"]
        options.notdef_outline = True
        options.hinting = False
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=chars)
        subsetter.subset(font)
        save(font, target)
        print(f"[fonts] {file}: {os.path.getsize(target) // 1024} KiB from {os.path.basename(path)}")


def rename(font, english, chinese):
    postscript = "".join(c for c in english if c.isalnum() or c == "-") or "Face"
    table = font["name"]
    for name_id in (1, 2, 3, 4, 6, 16, 17):
        table.removeNames(nameID=name_id)
    for name_id, text in ((1, english), (2, "Regular"), (3, f"{postscript};standin"), (4, english), (6, postscript)):
        table.setName(text, name_id, 3, 1, US_ENGLISH)
        table.setName(text, name_id, 1, 0, 0)
    if chinese:
        table.setName(chinese, 1, 3, 1, SIMPLIFIED_CHINESE)
        table.setName(chinese, 4, 3, 1, SIMPLIFIED_CHINESE)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        for key in ("FullName", "FamilyName"):
            if hasattr(top, key):
                setattr(top, key, english)


def install(faces, folder):
    os.makedirs(folder, exist_ok=True)
    for file, (face, english, chinese) in FONTS.items():
        source = os.path.join(faces, SOURCES[face][2])
        target = os.path.join(folder, file)
        if not os.path.exists(source) or up_to_date(target, source):
            continue
        font = TTFont(source)
        rename(font, english, chinese)
        save(font, target)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "faces":
        make_faces(sys.argv[2])
    elif len(sys.argv) == 2 and sys.argv[1] == "version":
        print(FACES_VERSION)
    elif len(sys.argv) == 4 and sys.argv[1] == "install":
        install(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
