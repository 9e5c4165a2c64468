#!/usr/bin/env python3
"""Makes a copy of a Noto CJK font collection whose line height is about one em, as the
Japanese Windows fonts have ("ＭＳ 明朝", "MS UI Gothic"), under a family name of
its own ("Noto" becomes "Tarn"), for the wizard's screenshots under Wine.

The dialogs are laid out in dialog units, which grow with the font's line height;
Noto CJK's line height of 1.45 em makes every dialog almost half as tall again as
on Windows, while the fixed pixel offsets of the pages stay, so the pages' last
row would be cut off. Only the vertical metrics (OS/2 win and typo values, hhea)
and the names change; the glyphs are Noto's.

Usage: siftguide-shotfont.py <source.ttc> <target.ttc>
"""
import struct
import sys

ASCENT, DESCENT = 860, 200  # of 1000 units per em: room for Latin descenders


def table_offsets(data, font_offset):
    num_tables = struct.unpack_from(">H", data, font_offset + 4)[0]
    tables = {}
    for i in range(num_tables):
        record = font_offset + 12 + 16 * i
        tag, _checksum, offset, _length = struct.unpack_from(">4sIII", data, record)
        tables[tag] = offset
    return tables


def patch_font(data, font_offset):
    tables = table_offsets(data, font_offset)
    os2 = tables[b"OS/2"]
    struct.pack_into(">hhh", data, os2 + 68, ASCENT, -DESCENT, 0)  # typo asc, desc, gap
    struct.pack_into(">HH", data, os2 + 74, ASCENT, DESCENT)  # win ascent, descent
    hhea = tables[b"hhea"]
    struct.pack_into(">hhh", data, hhea + 4, ASCENT, -DESCENT, 0)


def main(source, target):
    data = bytearray(open(source, "rb").read())
    if data[:4] == b"ttcf":
        count = struct.unpack_from(">I", data, 8)[0]
        fonts = struct.unpack_from(">%dI" % count, data, 12)
    else:
        fonts = (0,)
    for offset in fonts:
        patch_font(data, offset)
    for old, new in ((b"Noto", b"Tarn"), ("Noto".encode("utf-16-be"), "Tarn".encode("utf-16-be"))):
        for family in (b" Serif CJK", b" Sans CJK"):
            if len(old) == 8:
                family = family.decode().encode("utf-16-be")
            data = data.replace(old + family, new + family)
    open(target, "wb").write(bytes(data))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
