#!/usr/bin/env python3
"""Draws the Siftguide wizard's icon and header picture.

The pictures are made from the geometry below, with the standard library only, so
that the build can produce them anywhere and always byte for byte the same:

  siftguide.ico      seven images (256, 128, 64, 48, 32, 24, 16), 32-bit; the 256
                     image is stored as PNG, the others as DIB with an AND mask
  icon-<n>.png       the same seven images as PNG files
  header.bmp         693 x 44, 24-bit, bottom-up: the banner at the top of the window
  header.png         the same banner as PNG

Usage: draw_art.py OUTDIR
"""

import collections
import math
import os
import struct
import sys
import zlib

# The suite's colours.
GREEN = (0, 90, 20)
NAVY = (0, 10, 60)
WHITE = (255, 255, 255)

ICON_SIZES = (256, 128, 64, 48, 32, 24, 16)
HEADER_WIDTH = 693
HEADER_HEIGHT = 44

# Sub-rows sampled per pixel row; coverage along a row is computed exactly.
SUBROWS = 16


# ---------------------------------------------------------------------------
# Geometry: every shape is a list of closed polygons, filled with the non-zero
# rule. Solid parts are turned to one orientation so that overlapping parts unite.


def signed_area(poly):
    area = 0.0
    for i, (x0, y0) in enumerate(poly):
        x1, y1 = poly[(i + 1) % len(poly)]
        area += x0 * y1 - x1 * y0
    return area / 2.0


def solid(poly):
    return poly if signed_area(poly) >= 0 else poly[::-1]


def rect(x0, y0, x1, y1):
    return solid([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def circle(cx, cy, r, steps=None):
    if steps is None:
        steps = max(16, min(256, int(math.ceil(2 * math.pi * r / 0.4))))
    return solid([(cx + r * math.cos(2 * math.pi * i / steps),
                   cy + r * math.sin(2 * math.pi * i / steps)) for i in range(steps)])


def rounded_rect(x0, y0, x1, y1, r):
    if r <= 0:
        return rect(x0, y0, x1, y1)
    steps = max(4, int(math.ceil(math.pi * r / 2 / 0.4)))
    corners = ((x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180),
               (x1 - r, y0 + r, 270))
    points = []
    for cx, cy, start in corners:
        for i in range(steps + 1):
            a = math.radians(start + 90.0 * i / steps)
            points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return solid(points)


def stroke(points, width):
    """A polyline drawn with round caps and round joins, as polygons."""
    r = width / 2.0
    polys = [circle(x, y, r) for x, y in points]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        if length < 1e-9:
            continue
        nx, ny = -(y1 - y0) / length * r, (x1 - x0) / length * r
        polys.append(solid([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny),
                            (x0 - nx, y0 - ny)]))
    return polys


def arc(cx, cy, rx, ry, start_deg, end_deg, steps_per_turn=96):
    """Points of an elliptical arc; angles grow counter-clockwise with y upwards."""
    steps = max(2, int(math.ceil(abs(end_deg - start_deg) / 360.0 * steps_per_turn)))
    return [(cx + rx * math.cos(math.radians(start_deg + (end_deg - start_deg) * i / steps)),
             cy + ry * math.sin(math.radians(start_deg + (end_deg - start_deg) * i / steps)))
            for i in range(steps + 1)]


def bezier(p0, p1, p2, p3, steps=24):
    points = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        points.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] +
                       t * t * t * p3[0],
                       u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] +
                       t * t * t * p3[1]))
    return points


# ---------------------------------------------------------------------------
# Canvas: premultiplied RGBA in floats (colour 0..255, alpha 0..1).


class Canvas:
    def __init__(self, width, height, background=None):
        self.width = width
        self.height = height
        if background is None:
            self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
        else:
            self.pixels = [[float(c) for c in background] + [1.0]
                           for _ in range(width * height)]

    def coverage(self, polys):
        """Fraction of each pixel that the shape covers: {row: [float] * width}."""
        edges = []
        for poly in polys:
            for i, (x0, y0) in enumerate(poly):
                x1, y1 = poly[(i + 1) % len(poly)]
                if y0 == y1:
                    continue
                direction = 1 if y1 > y0 else -1
                if y0 > y1:
                    x0, y0, x1, y1 = x1, y1, x0, y0
                edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), direction))
        if not edges:
            return {}
        top = max(0, int(math.floor(min(e[0] for e in edges))))
        bottom = min(self.height, int(math.ceil(max(e[1] for e in edges))))
        buckets = [[] for _ in range((bottom - top) * SUBROWS)]
        for edge in edges:
            first = max(0, int(math.ceil((edge[0] - top) * SUBROWS - 0.5)))
            last = min(len(buckets), int(math.ceil((edge[1] - top) * SUBROWS - 0.5)))
            for k in range(first, last):
                buckets[k].append(edge)
        rows = {}
        for k, active in enumerate(buckets):
            if not active:
                continue
            y = top + (k + 0.5) / SUBROWS
            crossings = sorted((e[2] + (y - e[0]) * e[3], e[4]) for e in active)
            row = rows.setdefault(top + k // SUBROWS, [0.0] * self.width)
            winding = 0
            start = 0.0
            for x, direction in crossings:
                if winding == 0:
                    start = x
                winding += direction
                if winding == 0:
                    self._add_span(row, start, x)
        return rows

    def _add_span(self, row, x0, x1):
        x0 = max(0.0, x0)
        x1 = min(float(self.width), x1)
        if x1 <= x0:
            return
        i0, i1 = int(x0), int(x1)
        weight = 1.0 / SUBROWS
        if i0 == i1:
            row[i0] += (x1 - x0) * weight
            return
        row[i0] += (i0 + 1 - x0) * weight
        for i in range(i0 + 1, i1):
            row[i] += weight
        if i1 < self.width:
            row[i1] += (x1 - i1) * weight

    def fill(self, polys, paint, opacity=1.0):
        """Composites the shape over the canvas; paint is a colour or f(x, y)."""
        for y, row in self.coverage(polys).items():
            for x, cover in enumerate(row):
                if cover <= 1e-6:
                    continue
                alpha = min(1.0, cover) * opacity
                colour = paint(x + 0.5, y + 0.5) if callable(paint) else paint
                pixel = self.pixels[y * self.width + x]
                keep = 1.0 - alpha
                pixel[0] = colour[0] * alpha + pixel[0] * keep
                pixel[1] = colour[1] * alpha + pixel[1] * keep
                pixel[2] = colour[2] * alpha + pixel[2] * keep
                pixel[3] = alpha + pixel[3] * keep

    def rgba_rows(self):
        """Straight (not premultiplied) 8-bit RGBA, top row first."""
        rows = []
        for y in range(self.height):
            row = bytearray()
            for pixel in self.pixels[y * self.width:(y + 1) * self.width]:
                alpha = pixel[3]
                a8 = to_byte(alpha * 255.0)
                if a8 == 0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes((to_byte(pixel[0] / alpha), to_byte(pixel[1] / alpha),
                              to_byte(pixel[2] / alpha), a8))
            rows.append(bytes(row))
        return rows

    def rgb_rows(self):
        """8-bit RGB of an opaque canvas, top row first."""
        rows = []
        for y in range(self.height):
            row = bytearray()
            for pixel in self.pixels[y * self.width:(y + 1) * self.width]:
                row += bytes((to_byte(pixel[0]), to_byte(pixel[1]), to_byte(pixel[2])))
            rows.append(bytes(row))
        return rows


def to_byte(value):
    return max(0, min(255, int(math.floor(value + 0.5))))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def vertical_gradient(top_colour, bottom_colour, y0, y1):
    return lambda x, y: mix(top_colour, bottom_colour, (y - y0) / (y1 - y0))


# ---------------------------------------------------------------------------
# The emblem: a navy tile with a down arrow and three record bars sorted by length.

TILE_TOP = (20, 58, 128)
TILE_BOTTOM = (0, 14, 66)
BAR_COLOURS = ((170, 230, 180), (96, 204, 124), (36, 170, 76))
ARROW_COLOUR = (255, 255, 255)


def emblem_layout(size):
    """The emblem's parts in pixels; drawn on a 256 grid, snapped at small sizes."""
    if size == 16:
        return emblem_layout_16()
    if size == 24:
        return emblem_layout_24()
    k = size / 256.0

    def snap(v):
        return round(v * k) if size < 128 else v * k

    # The arrow: shaft and head widths of the same parity, so both sit on whole
    # pixels around one centre line.
    shaft_width = max(1, snap(24))
    head_width = snap(72)
    if size < 128 and (head_width - shaft_width) % 2:
        head_width += 1
    shaft_left = round(76 * k - shaft_width / 2.0) if size < 128 else 64 * k
    head_left = shaft_left - (head_width - shaft_width) / 2.0
    centre = shaft_left + shaft_width / 2.0
    return {
        "tile": (snap(16), snap(16), snap(240), snap(240), 44 * k),
        "shaft": (shaft_left, snap(64), shaft_left + shaft_width, snap(136)),
        "head": ((head_left, snap(128)), (head_left + head_width, snap(128)),
                 (centre, snap(192))),
        "bars": [(snap(128), snap(64), snap(168), snap(92)),
                 (snap(128), snap(114), snap(192), snap(142)),
                 (snap(128), snap(164), snap(216), snap(192))],
        "bar_radius": 8 * k if size >= 64 else 0.5,
    }


def emblem_layout_16():
    # Hand-placed on whole pixels: 1 px arrow shaft, 2 px bars with 1 px gaps.
    return {
        "tile": (1, 1, 15, 15, 2.5),
        "shaft": (4, 4, 5, 9),
        "head_rows": [(2, 9, 7), (3, 10, 6), (4, 11, 5)],
        "bars": [(7, 4, 10, 6), (7, 7, 12, 9), (7, 10, 14, 12)],
        "bar_radius": 0,
    }


def emblem_layout_24():
    # Hand-placed: 2 px arrow shaft, 3 px bars with 2 px gaps, all on whole pixels.
    return {
        "tile": (1, 1, 23, 23, 4),
        "shaft": (6, 5, 8, 13),
        "head": ((3, 12), (11, 12), (7, 18)),
        "bars": [(13, 5, 17, 8), (13, 10, 19, 13), (13, 15, 21, 18)],
        "bar_radius": 0,
    }


def draw_emblem(canvas, size, ox=0, oy=0):
    layout = emblem_layout(size)

    def moved(points):
        return [(x + ox, y + oy) for x, y in points]

    x0, y0, x1, y1, radius = layout["tile"]
    canvas.fill([moved(rounded_rect(x0, y0, x1, y1, radius))],
                vertical_gradient(TILE_TOP, TILE_BOTTOM, y0 + oy, y1 + oy))
    arrow = [moved(rect(*layout["shaft"]))]
    if "head" in layout:
        arrow.append(moved(solid(list(layout["head"]))))
    for hx0, hy, hx1 in layout.get("head_rows", []):
        arrow.append(moved(rect(hx0, hy, hx1, hy + 1)))
    canvas.fill(arrow, ARROW_COLOUR)
    for (bx0, by0, bx1, by1), colour in zip(layout["bars"], BAR_COLOURS):
        radius = min(layout["bar_radius"], (by1 - by0) / 2.0)
        canvas.fill([moved(rounded_rect(bx0, by0, bx1, by1, radius))], colour)


def draw_icon(size):
    canvas = Canvas(size, size)
    draw_emblem(canvas, size)
    return canvas


# ---------------------------------------------------------------------------
# Lettering: a small geometric stroke alphabet, just the letters the banner needs.
# Units: cap height 100, baseline 0, y upwards; w is the stroke width.

X_HEIGHT = 72.0
CAP = 100.0
ASCENDER = 104.0
DESCENDER = -28.0
OVERSHOOT = 1.5
SIDE_STRAIGHT = 8.0
SIDE_ROUND = 6.0
SIDE_OPEN = 3.0
KERNING = {("T", "a"): -7.0}


# A letter: centre lines of its strokes, its outer width, its side spaces, and round
# dots as (x, y, diameter).
Glyph = collections.namedtuple("Glyph", "strokes width left right dots")


def bowl(width, w):
    """Centre line (cx, cy, rx, ry) of a round bowl of the given outer width."""
    h = w / 2.0
    return (width / 2.0, X_HEIGHT / 2.0, width / 2.0 - h, X_HEIGHT / 2.0 + OVERSHOOT - h)


def letter_T(w):
    h, width = w / 2.0, 64.0
    return Glyph([[(h, CAP - h), (width - h, CAP - h)], [(width / 2, h), (width / 2, CAP - h)]],
                 width, SIDE_OPEN, SIDE_OPEN, [])


def bowl_and_stem(w, stem_top):
    """a, d and the upper part of g: a round bowl closed by a stem on its right."""
    h, width = w / 2.0, 66.0
    cx, cy, rx, ry = bowl(width, w)
    return [arc(cx, cy, rx, ry, 0, 360), [(width - h, h), (width - h, stem_top - h)]], width


def letter_a(w):
    strokes, width = bowl_and_stem(w, X_HEIGHT)
    return Glyph(strokes, width, SIDE_ROUND, SIDE_STRAIGHT, [])


def letter_d(w):
    strokes, width = bowl_and_stem(w, ASCENDER)
    return Glyph(strokes, width, SIDE_ROUND, SIDE_STRAIGHT, [])


def letter_g(w):
    h, width = w / 2.0, 66.0
    cx, cy, rx, ry = bowl(width, w)
    hook_ry = 17.0
    hook_y = DESCENDER - OVERSHOOT + h + hook_ry
    tail = [(width - h, X_HEIGHT - h)] + arc(cx, hook_y, rx, hook_ry, 0, -155)
    return Glyph([arc(cx, cy, rx, ry, 0, 360), tail], width, SIDE_ROUND, SIDE_STRAIGHT, [])


def letter_c(w):
    cx, cy, rx, ry = bowl(62.0, w)
    right = cx + rx * math.cos(math.radians(48)) + w / 2.0
    return Glyph([arc(cx, cy, rx, ry, 48, 312)], right, SIDE_ROUND, SIDE_OPEN, [])


def letter_e(w):
    h, width = w / 2.0, 64.0
    cx, cy, rx, ry = bowl(width, w)
    return Glyph([[(h, cy), (width - h, cy)] + arc(cx, cy, rx, ry, 0, 318)], width, SIDE_ROUND,
                 SIDE_ROUND, [])


def letter_n(w):
    h, width = w / 2.0, 58.0
    rx = (width - w) / 2.0
    ry = rx * 0.98
    cy = X_HEIGHT - h + OVERSHOOT - ry
    shoulder = arc(h + rx, cy, rx, ry, 180, 0) + [(width - h, h)]
    return Glyph([[(h, h), (h, X_HEIGHT - h)], shoulder], width, SIDE_STRAIGHT, SIDE_STRAIGHT,
                 [])


def letter_r(w):
    h, rx = w / 2.0, 21.0
    ry = rx * 0.98
    cy = X_HEIGHT - h + OVERSHOOT - ry
    shoulder = arc(h + rx, cy, rx, ry, 180, 72)
    return Glyph([[(h, h), (h, X_HEIGHT - h)], shoulder], shoulder[-1][0] + h, SIDE_STRAIGHT,
                 SIDE_OPEN, [])


def letter_u(w):
    h, width = w / 2.0, 58.0
    rx = (width - w) / 2.0
    ry = rx * 0.98
    cy = h - OVERSHOOT + ry
    return Glyph([[(h, X_HEIGHT - h)] + arc(h + rx, cy, rx, ry, 180, 360),
                  [(width - h, X_HEIGHT - h), (width - h, h)]], width, SIDE_STRAIGHT,
                 SIDE_STRAIGHT, [])


def letter_i(w):
    h = w / 2.0
    dot = w * 1.24
    return Glyph([[(h, h), (h, X_HEIGHT - h)]], w, SIDE_STRAIGHT, SIDE_STRAIGHT,
                 [(h, CAP + 2 - dot / 2, dot)])


def letter_k(w):
    h, width = w / 2.0, 56.0
    arm_end = (width - h - 2, X_HEIGHT - h)
    arm_start = (h + 2, X_HEIGHT * 0.30)
    t = 0.42  # the leg leaves the arm this far along it
    leg_start = (arm_start[0] + (arm_end[0] - arm_start[0]) * t,
                 arm_start[1] + (arm_end[1] - arm_start[1]) * t)
    return Glyph([[(h, h), (h, ASCENDER - h)], [arm_start, arm_end], [leg_start, (width - h, h)]],
                 width, SIDE_STRAIGHT, SIDE_OPEN, [])


def letter_w(w):
    h, width = w / 2.0, 88.0
    return Glyph([[(h + 1, X_HEIGHT - h), (width * 0.27, h), (width / 2, X_HEIGHT - h),
                   (width * 0.73, h), (width - h - 1, X_HEIGHT - h)]], width, SIDE_OPEN,
                 SIDE_OPEN, [])


def letter_t(w):
    h = w / 2.0
    stem_x = h + 11
    return Glyph([[(stem_x, h), (stem_x, CAP * 0.92 - h)],
                  [(h, X_HEIGHT - h), (2 * stem_x - h, X_HEIGHT - h)]], 2 * stem_x, SIDE_OPEN,
                 SIDE_OPEN, [])


def letter_f(w):
    h = w / 2.0
    stem_x, r, top = h + 11, 15.0, ASCENDER - h
    hook = [(stem_x, h), (stem_x, top - r)] + arc(stem_x + r, top - r, r, r, 180, 50)
    bar = [(h, X_HEIGHT - h), (2 * stem_x - h, X_HEIGHT - h)]
    return Glyph([hook, bar], max(hook[-1][0] + h, 2 * stem_x), SIDE_OPEN, SIDE_OPEN, [])


def letter_S(w):
    h, width = w / 2.0, 60.0
    left, right, mid = h, width - h, width / 2.0
    top, bottom = CAP - h + OVERSHOOT, h - OVERSHOOT
    # Upper terminal, top, upper left, the spine, lower right, bottom, lower terminal.
    points = bezier((right - 1, CAP - 22), (right - 5, top - 2), (mid + 14, top), (mid, top))
    points += bezier((mid, top), (mid - 18, top), (left, top - 8), (left, CAP * 0.74))[1:]
    points += bezier((left, CAP * 0.74), (left, CAP * 0.52), (right, CAP * 0.53),
                     (right, CAP * 0.27))[1:]
    points += bezier((right, CAP * 0.27), (right, bottom + 8), (mid + 18, bottom),
                     (mid, bottom))[1:]
    points += bezier((mid, bottom), (mid - 15, bottom), (left + 3, bottom + 3),
                     (left + 1, CAP * 0.22))[1:]
    return Glyph([points], width, SIDE_ROUND, SIDE_ROUND, [])


LETTERS = {
    "S": letter_S, "T": letter_T, "a": letter_a, "c": letter_c, "d": letter_d, "e": letter_e,
    "f": letter_f, "g": letter_g, "i": letter_i, "k": letter_k, "n": letter_n, "r": letter_r,
    "t": letter_t, "u": letter_u, "w": letter_w,
}


def text_shape(text, x, baseline, cap_px, weight, tracking=0.0):
    """Polygons of the text in pixels and its advance; weight in font units."""
    scale = cap_px / CAP

    def place(px, py):
        return (x + (pen + px) * scale, baseline - py * scale)

    polys = []
    pen = 0.0
    previous = None
    for ch in text:
        letter = LETTERS[ch](weight)
        pen += KERNING.get((previous, ch), 0.0) + letter.left
        for points in letter.strokes:
            polys += stroke([place(px, py) for px, py in points], weight * scale)
        for px, py, diameter in letter.dots:
            polys += stroke([place(px, py)], diameter * scale)
        pen += letter.width + letter.right + tracking
        previous = ch
    return polys, (pen - tracking) * scale


# ---------------------------------------------------------------------------
# The header: emblem, "Tarnwick", a divider, "Siftguide", a rule along the bottom.

HEADER_EMBLEM_X = 40  # the page label sits at the left edge, below the top
HEADER_EMBLEM_Y = 5
HEADER_EMBLEM_SIZE = 32
RULE_Y = 42


def draw_header():
    canvas = Canvas(HEADER_WIDTH, HEADER_HEIGHT, WHITE)
    draw_emblem(canvas, HEADER_EMBLEM_SIZE, HEADER_EMBLEM_X, HEADER_EMBLEM_Y)
    baseline = 31.0
    x = HEADER_EMBLEM_X + HEADER_EMBLEM_SIZE + 12.0
    title, advance = text_shape("Tarnwick", x, baseline, 20.0, 15.0, 2.0)
    canvas.fill(title, GREEN)
    x += advance + 11.0
    canvas.fill([rect(x, 12, x + 1, 34)], (170, 190, 200))
    x += 11.0
    name, _ = text_shape("Siftguide", x, baseline, 15.0, 11.0, 3.0)
    canvas.fill(name, NAVY)
    draw_rule(canvas)
    return canvas


def draw_rule(canvas):
    """A two-pixel rule from green to navy that fades out to the right."""
    width = canvas.width

    def paint(x, y):
        t = x / width
        return mix(GREEN, NAVY, t / 0.55) if t < 0.55 else mix(NAVY, (200, 208, 226),
                                                               (t - 0.55) / 0.45)

    canvas.fill([rect(0, RULE_Y, width, RULE_Y + 2)], paint)


# ---------------------------------------------------------------------------
# File formats.


def png_bytes(width, height, rows, has_alpha):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    bpp = 4 if has_alpha else 3
    raw = bytearray()
    previous = bytes(width * bpp)
    for row in rows:
        kind, filtered = best_filter(row, previous, bpp)
        raw.append(kind)
        raw += filtered
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if has_alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def best_filter(row, previous, bpp):
    """The PNG row filter with the smallest sum of absolute differences."""
    best = None
    for kind in range(5):
        out = bytearray(len(row))
        for i, value in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 0:
                predicted = 0
            elif kind == 1:
                predicted = a
            elif kind == 2:
                predicted = b
            elif kind == 3:
                predicted = (a + b) // 2
            else:
                predicted = paeth(a, b, c)
            out[i] = (value - predicted) & 0xFF
        score = sum(v if v < 128 else 256 - v for v in out)
        if best is None or score < best[0]:
            best = (score, kind, bytes(out))
    return best[1], best[2]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def bmp24_bytes(width, height, rgb_rows):
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rgb_rows):
        line = bytearray()
        for i in range(0, len(row), 3):
            line += bytes((row[i + 2], row[i + 1], row[i]))
        pixels += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0,
                       0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + bytes(pixels)


def icon_dib_bytes(size, rgba_rows):
    """A 32-bit icon image as Windows stores it: BGRA bottom-up, then the AND mask."""
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rgba_rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask),
                       0, 0, 0, 0)
    return info + bytes(colour) + bytes(mask)


def ico_bytes(images):
    """images: [(size, data)] in directory order."""
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    body = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return directory + body


# ---------------------------------------------------------------------------


def write_file(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        out.write(data)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: draw_art.py OUTDIR\n")
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    ico_images = []
    for size in ICON_SIZES:
        rows = draw_icon(size).rgba_rows()
        png = png_bytes(size, size, rows, True)
        write_file(folder, "icon-%d.png" % size, png)
        ico_images.append((size, png if size >= 256 else icon_dib_bytes(size, rows)))
    write_file(folder, "siftguide.ico", ico_bytes(ico_images))
    header_rows = draw_header().rgb_rows()
    write_file(folder, "header.bmp", bmp24_bytes(HEADER_WIDTH, HEADER_HEIGHT, header_rows))
    write_file(folder, "header.png", png_bytes(HEADER_WIDTH, HEADER_HEIGHT, header_rows, False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
