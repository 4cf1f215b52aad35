#!/usr/bin/env python3
"""Makes the display faces the pages carry and the installation's "fonts" folder holds.

The product's own display fonts cannot ship, so freely licensed faces from Debian's font packages stand in
for them: each is cut down to the characters a broadcast graphic uses (ASCII, punctuation and the 3755
common hanzi of GB 2312 level 1) and given, inside the file, the family names the pages ask for.

    python3 tools/make_fonts.py <output folder>

Files already newer than this script and their source are left alone, so a second run is quick. A source
face that is not installed is reported and skipped (tools/setup.sh installs them all).
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

NOTO_SANS_BOLD = ("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK SC")
NOTO_SERIF_BOLD = ("/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", "Noto Serif CJK SC")
WENKAI = ("/usr/share/fonts/truetype/lxgw/LXGWWenKai-Regular.ttf", None)
WENKAI_BOLD = ("/usr/share/fonts/truetype/lxgw/LXGWWenKai-Medium.ttf", None)
UKAI = ("/usr/share/fonts/truetype/arphic/ukai.ttc", "AR PL UKai CN")
DSEG7 = ("/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf", None)
DEJAVU_CONDENSED = ("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", None)
DEJAVU = ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", None)

# file name: (source, English family, Chinese family or None)
FACES = {
    "AaJianHaoTi-2.ttf": (NOTO_SERIF_BOLD, "AaJianHaoTi", "Aa剑豪体"),
    "ChuangKeTieJinGangTi-2.otf": (NOTO_SANS_BOLD, "ChuangKeTieJinGangTi", "创客贴金刚体"),
    "DS-DIGI-1.ttf": (DSEG7, "DS-Digital", None),
    "DouyinSansBold.ttf": (NOTO_SANS_BOLD, "DouyinSans", "抖音美好体"),
    "Frick0.3-Condensed-2.otf": (DEJAVU_CONDENSED, "Frick0.3 Condensed", None),
    "HuXiaoBoNanShenTi-2.otf": (NOTO_SANS_BOLD, "HuXiaoBoNanShenTi", "胡晓波男神体"),
    "LianMengQiYiLuShuaiZhengRuiHeiTi-2.ttf": (NOTO_SANS_BOLD, "LianMengQiYiLuShuaiZhengRuiHeiTi", "联盟起艺卢帅正锐黑体"),
    "QianTuBiFengShouXieTi-2.ttf": (UKAI, "QianTuBiFengShouXieTi", "千图笔锋手写体"),
    "QianTuMaKeShouXieTi-2.ttf": (WENKAI_BOLD, "QianTuMaKeShouXieTi", "千图马克手写体"),
    "QianTuXiaoTuTi-2.ttf": (WENKAI, "QianTuXiaoTuTi", "千图小兔体"),
    "Slidefu-Regular-2.ttf": (DEJAVU, "Slidefu", None),
    "YeZiGongChangXiaoShiTou-2.ttf": (WENKAI, "YeZiGongChangXiaoShiTou", "字体工厂小石头"),
    "YouSheBiaoTiYuan-2.otf": (NOTO_SANS_BOLD, "YouSheBiaoTiYuan", "优设标题圆"),
    "ZiHunBianTaoTi-2.ttf": (NOTO_SERIF_BOLD, "ZiHunBianTaoTi", "字魂扁桃体"),
    "ZiKuJiangHuGuFengTi-2.ttf": (UKAI, "ZiKuJiangHuGuFengTi", "字库江湖古风体"),
    "ZiKuXingQiuFeiYangTi-2.ttf": (NOTO_SANS_BOLD, "ZiKuXingQiuFeiYangTi", "字库星球飞扬体"),
    "ZiZhiQuXiMaiTi-2.ttf": (WENKAI_BOLD, "ZiZhiQuXiMaiTi", "字制区喜脉体"),
    "dingliexidafont-20250329V2-2.ttf": (NOTO_SERIF_BOLD, "dingliexidafont", "鼎猎西大字体"),
    "优设标题黑.ttf": (NOTO_SANS_BOLD, "YouSheBiaoTiHei", "优设标题黑"),
    "斗鱼追光体.otf": (NOTO_SANS_BOLD, "DOUYU Font", "斗鱼追光体"),
}

US_ENGLISH, SIMPLIFIED_CHINESE = 0x0409, 0x0804


def characters():
    """ASCII, common punctuation and the GB 2312 level-1 hanzi (rows 16 to 55)."""
    chars = set(range(0x20, 0x7F)) | set(range(0x3000, 0x3020)) | set(range(0xFF01, 0xFF5F))
    chars |= {0x00B7, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x00D7}
    for row in range(0xB0, 0xD8):
        for cell in range(0xA1, 0xFF):
            try:
                chars.add(ord(bytes([row, cell]).decode("gb2312")))
            except UnicodeDecodeError:
                pass
    return chars


def open_face(path, family):
    if not path.endswith(".ttc"):
        return TTFont(path)
    for font in TTCollection(path).fonts:
        names = {record.toUnicode() for record in font["name"].names if record.nameID in (1, 16)}
        if family in names:
            return font
    raise LookupError(f"{family} not in {path}")


def rename(font, english, chinese, postscript):
    table = font["name"]
    for name_id in (1, 2, 3, 4, 6, 16, 17):
        table.removeNames(nameID=name_id)
    full = english
    entries = [(1, english), (2, "Regular"), (3, f"{postscript};velko-standin"), (4, full), (6, postscript)]
    for name_id, text in entries:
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


def make(output, file, source, english, chinese, chars):
    path, family = source
    target = os.path.join(output, file)
    if not os.path.exists(path):
        print(f"[fonts] {file}: source {path} is not installed; skipped", file=sys.stderr)
        return
    newest = max(os.path.getmtime(path), os.path.getmtime(__file__))
    if os.path.exists(target) and os.path.getmtime(target) > newest:
        return
    font = open_face(path, family)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.layout_features = ["*"]
    options.notdef_outline = True
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=chars)
    subsetter.subset(font)
    rename(font, english, chinese, "".join(c for c in english if c.isalnum() or c == "-") or "Face")
    temporary = target + ".tmp"
    font.save(temporary)
    os.replace(temporary, target)
    print(f"[fonts] {file}: {english} from {os.path.basename(path)}, {os.path.getsize(target) // 1024} KiB")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    output = sys.argv[1]
    os.makedirs(output, exist_ok=True)
    chars = characters()
    for file, (source, english, chinese) in FACES.items():
        make(output, file, source, english, chinese, chars)


if __name__ == "__main__":
    main()
