#!/usr/bin/env python3
"""Checks that the pictures drawn by draw_art.py are well formed.

Reads siftguide.ico, header.bmp, header.png and icon-<n>.png from OUTDIR and checks
what the wizard's resources and the desktop files rely on: the icon directory (seven
32-bit images of 256, 128, 64, 48, 32, 24 and 16 pixels, the 256 one as PNG, the others
as DIB with colour and AND mask), the header bitmap (693 x 44, 24-bit, uncompressed,
bottom-up) and each PNG's signature, chunk checksums and header. Prints every fault
and exits with 1 if there is any.

Usage: check_art.py OUTDIR
"""

import os
import struct
import sys
import zlib

ICON_SIZES = (256, 128, 64, 48, 32, 24, 16)
HEADER_SIZE = (693, 44)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Faults:
    def __init__(self):
        self.messages = []

    def check(self, condition, message):
        if not condition:
            self.messages.append(message)
        return condition


def read_png_header(data, name, faults):
    """(width, height, bit depth, colour type) of a PNG, or None when malformed."""
    if not faults.check(data[:8] == PNG_SIGNATURE, "%s: no PNG signature" % name):
        return None
    offset = 8
    chunks = []
    while offset + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        stored = data[offset + 8 + length:offset + 12 + length]
        if not faults.check(len(body) == length and len(stored) == 4,
                            "%s: chunk %r runs past the end" % (name, kind)):
            return None
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        if not faults.check(struct.unpack(">I", stored)[0] == crc,
                            "%s: bad checksum in chunk %r" % (name, kind)):
            return None
        chunks.append((kind, body))
        offset += 12 + length
    kinds = [kind for kind, _ in chunks]
    if not faults.check(kinds[:1] == [b"IHDR"] and kinds[-1:] == [b"IEND"] and
                        b"IDAT" in kinds and offset == len(data),
                        "%s: chunks out of order or trailing bytes" % name):
        return None
    ihdr = chunks[0][1]
    if not faults.check(len(ihdr) == 13, "%s: IHDR is %d bytes" % (name, len(ihdr))):
        return None
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(
        ">IIBBBBB", ihdr)
    faults.check((compression, filtering, interlace) == (0, 0, 0),
                 "%s: unexpected compression, filter or interlace method" % name)
    pixels = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    channels = {2: 3, 6: 4}.get(colour, 0)
    faults.check(len(pixels) == height * (1 + width * channels * depth // 8),
                 "%s: image data does not match the header" % name)
    return width, height, depth, colour


def check_png(folder, name, size, alpha, faults):
    path = os.path.join(folder, name)
    if not faults.check(os.path.isfile(path), "%s: missing" % name):
        return
    with open(path, "rb") as f:
        header = read_png_header(f.read(), name, faults)
    if header is None:
        return
    width, height, depth, colour = header
    faults.check((width, height) == size, "%s: %dx%d, expected %dx%d" %
                 ((name, width, height) + size))
    expected_colour = 6 if alpha else 2
    faults.check((depth, colour) == (8, expected_colour),
                 "%s: bit depth %d colour type %d, expected 8 and %d" %
                 (name, depth, colour, expected_colour))


def check_dib(image, size, name, faults):
    """A 32-bit icon DIB: header with doubled height, BGRA rows, AND mask rows."""
    if not faults.check(len(image) >= 40, "%s: image shorter than its header" % name):
        return
    (header_size, width, height, planes, bits, compression, _, _, _, _,
     _) = struct.unpack("<IiiHHIIiiII", image[:40])
    faults.check(header_size == 40, "%s: header size %d" % (name, header_size))
    faults.check((width, height) == (size, 2 * size),
                 "%s: DIB is %dx%d, expected %dx%d" % (name, width, height, size, 2 * size))
    faults.check((planes, bits, compression) == (1, 32, 0),
                 "%s: planes %d, %d bpp, compression %d" % (name, planes, bits, compression))
    mask_stride = (size + 31) // 32 * 4
    expected = 40 + size * size * 4 + mask_stride * size
    faults.check(len(image) == expected,
                 "%s: %d bytes, expected %d (colour and AND mask)" % (name, len(image),
                                                                      expected))
    if len(image) != expected:
        return
    colour = image[40:40 + size * size * 4]
    mask = image[40 + size * size * 4:]
    faults.check(any(colour[i] for i in range(3, len(colour), 4)),
                 "%s: every pixel is transparent" % name)
    for y in range(size):
        for x in range(size):
            alpha = colour[(y * size + x) * 4 + 3]
            masked = mask[y * mask_stride + x // 8] & (0x80 >> (x % 8))
            if not faults.check(bool(masked) == (alpha == 0),
                                "%s: AND mask disagrees with alpha at %d,%d" % (name, x, y)):
                return


def check_ico(folder, faults):
    path = os.path.join(folder, "siftguide.ico")
    if not faults.check(os.path.isfile(path), "siftguide.ico: missing"):
        return
    with open(path, "rb") as f:
        data = f.read()
    if not faults.check(len(data) >= 6, "siftguide.ico: shorter than its header"):
        return
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    faults.check((reserved, kind) == (0, 1), "siftguide.ico: not an icon file")
    if not faults.check(count == len(ICON_SIZES),
                        "siftguide.ico: %d images, expected %d" % (count, len(ICON_SIZES))):
        return
    if not faults.check(len(data) >= 6 + 16 * count, "siftguide.ico: directory cut short"):
        return
    sizes = []
    end_of_directory = 6 + 16 * count
    spans = []
    for index in range(count):
        (width, height, colours, zero, planes, bits, length,
         offset) = struct.unpack("<BBBBHHII", data[6 + 16 * index:22 + 16 * index])
        size = width or 256
        name = "siftguide.ico image %d (%d px)" % (index, size)
        sizes.append(size)
        faults.check(width == height, "%s: not square" % name)
        faults.check((colours, zero, planes, bits) == (0, 0, 1, 32),
                     "%s: colour count %d, reserved %d, planes %d, %d bpp" %
                     (name, colours, zero, planes, bits))
        if not faults.check(offset >= end_of_directory and offset + length <= len(data),
                            "%s: data outside the file" % name):
            continue
        spans.append((offset, offset + length))
        image = data[offset:offset + length]
        if size >= 256:
            header = read_png_header(image, name, faults)
            if header is not None:
                faults.check(header == (256, 256, 8, 6),
                             "%s: PNG is %dx%d, %d bit, colour type %d" % ((name, ) + header))
        else:
            check_dib(image, size, name, faults)
    faults.check(sorted(sizes) == sorted(ICON_SIZES),
                 "siftguide.ico: sizes %s, expected %s" % (sizes, list(ICON_SIZES)))
    spans.sort()
    faults.check(all(a[1] <= b[0] for a, b in zip(spans, spans[1:])),
                 "siftguide.ico: images overlap")


def check_bmp(folder, faults):
    path = os.path.join(folder, "header.bmp")
    if not faults.check(os.path.isfile(path), "header.bmp: missing"):
        return
    with open(path, "rb") as f:
        data = f.read()
    if not faults.check(len(data) >= 54, "header.bmp: shorter than its headers"):
        return
    magic, file_size, _, _, offset = struct.unpack("<2sIHHI", data[:14])
    (header_size, width, height, planes, bits, compression, image_size, _, _, _,
     _) = struct.unpack("<IiiHHIIiiII", data[14:54])
    faults.check(magic == b"BM", "header.bmp: not a bitmap file")
    faults.check(file_size == len(data), "header.bmp: file size field %d, file is %d bytes" %
                 (file_size, len(data)))
    faults.check(header_size == 40, "header.bmp: info header size %d" % header_size)
    faults.check((width, height) == HEADER_SIZE,
                 "header.bmp: %dx%d, expected %dx%d (positive height: bottom-up)" %
                 ((width, height) + HEADER_SIZE))
    faults.check((planes, bits, compression) == (1, 24, 0),
                 "header.bmp: planes %d, %d bpp, compression %d" % (planes, bits, compression))
    stride = (HEADER_SIZE[0] * 3 + 3) // 4 * 4
    faults.check(offset == 54 and len(data) - offset == stride * HEADER_SIZE[1],
                 "header.bmp: pixel data at %d, %d bytes, expected 54 and %d" %
                 (offset, len(data) - offset, stride * HEADER_SIZE[1]))
    faults.check(image_size in (0, stride * HEADER_SIZE[1]),
                 "header.bmp: image size field %d" % image_size)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: check_art.py OUTDIR\n")
        return 2
    folder = argv[1]
    faults = Faults()
    check_ico(folder, faults)
    check_bmp(folder, faults)
    for size in ICON_SIZES:
        check_png(folder, "icon-%d.png" % size, (size, size), True, faults)
    check_png(folder, "header.png", HEADER_SIZE, False, faults)
    for message in faults.messages:
        sys.stderr.write("check_art: %s\n" % message)
    if faults.messages:
        return 1
    print("check_art: siftguide.ico, header.bmp and %d PNG files are well formed" %
          (len(ICON_SIZES) + 1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
