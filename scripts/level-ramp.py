#!/usr/bin/env python3
"""Draws the ramp of the built-in levels: one point per level, the level's
reachable states (the level checker's complete breadth-first search, on a
log scale) against its place in the campaign. Reads the checker's table
(`qartool level check assets/levels --table`) from a file or runs qartool,
and writes a PNG with nothing but the standard library.

    python3 scripts/level-ramp.py [--qartool PATH | --table FILE] [-o PNG]

Filled dots: puzzles; grey dots: tutorials; red rings: searches cut off by
their budget (drawn at the budget, so the level lies at least that high).
The line is the running median of nine levels. Grid lines mark every power
of ten states and the chapters (1, 21, 41, 61, 81, 91, 101, 106, 200)."""
import argparse
import math
import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# 3x5 digits for the axis labels.
DIGITS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001001001001",
    "8": "111101111101111", "9": "111101111001111",
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(b"\xff" * (w * h * 3))

    def dot(self, x, y, rgb):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(rgb)

    def rect(self, x0, y0, x1, y1, rgb):
        for y in range(int(y0), int(y1) + 1):
            for x in range(int(x0), int(x1) + 1):
                self.dot(x, y, rgb)

    def line(self, x0, y0, x1, y1, rgb):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for k in range(steps + 1):
            t = k / steps
            self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, rgb)

    def disc(self, cx, cy, r, rgb, ring=False):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x - cx, y - cy)
                if d <= r and (not ring or d >= r - 1.5):
                    self.dot(x, y, rgb)

    def text(self, x, y, s, rgb, scale=2):
        for c in s:
            glyph = DIGITS.get(c)
            if glyph:
                for k, bit in enumerate(glyph):
                    if bit == "1":
                        px, py = x + (k % 3) * scale, y + (k // 3) * scale
                        self.rect(px, py, px + scale - 1, py + scale - 1, rgb)
            x += 4 * scale

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)


def read_table(text):
    """(level, states, cut off, tutorial) for every row of the checker's table."""
    rows = []
    header = None
    for line in text.splitlines():
        if not line.startswith("|"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if cells[0] == "level":
            header = cells
            continue
        if header is None or not cells[0].isdigit():
            continue
        row = dict(zip(header, cells))
        states = row.get("states", "")
        number = "".join(ch for ch in states if ch.isdigit())
        if not number:
            continue
        rows.append((int(cells[0]), int(number), states.startswith("cut off"), row.get("tutorial") == "yes"))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--qartool", default=os.path.join(ROOT, "build", "release", "tools", "qartool", "qartool"))
    parser.add_argument("--table", help="the checker's table, already written")
    parser.add_argument("-o", "--output", default=os.path.join(ROOT, "assets", "levels", "ramp.png"))
    args = parser.parse_args()
    if args.table:
        with open(args.table) as f:
            text = f.read()
    else:
        run = subprocess.run([args.qartool, "level", "check", os.path.join(ROOT, "assets", "levels"), "--table"],
                             capture_output=True, text=True)
        text = run.stdout
    rows = sorted(read_table(text))
    if not rows:
        sys.exit("no table rows to draw")

    w, h, left, right, top, bottom = 1000, 420, 60, 20, 20, 40
    canvas = Canvas(w, h)
    # Places: 1-108 in order, a gap, then 200-214.
    def place(level):
        return level if level <= 108 else 108 + 4 + (level - 199)
    last = place(214)
    top_decade = max(6, math.ceil(math.log10(max(r[1] for r in rows))))

    def x_of(level):
        return left + (place(level) - 0.5) / last * (w - left - right)

    def y_of(states):
        return h - bottom - math.log10(max(states, 1)) / top_decade * (h - top - bottom)

    grid, axis = (225, 225, 225), (60, 60, 60)
    for decade in range(top_decade + 1):
        y = y_of(10 ** decade)
        canvas.line(left, y, w - right, y, grid)
        canvas.text(8, y - 5, "1" + "0" * decade if decade < 7 else str(10 ** decade), axis, 1 if decade > 4 else 2)
    for start in (1, 21, 41, 61, 81, 91, 101, 106, 200):
        x = x_of(start) - 0.5 * (w - left - right) / last
        canvas.line(x, top, x, h - bottom, grid)
        canvas.text(x + 2, h - bottom + 8, str(start), axis)
    canvas.line(left, h - bottom, w - right, h - bottom, axis)
    canvas.line(left, top, left, h - bottom, axis)

    # The running median of nine levels in order: the trend.
    values = [r[1] for r in rows]
    trend = []
    for k, r in enumerate(rows):
        window = sorted(values[max(0, k - 4):k + 5])
        trend.append((x_of(r[0]), y_of(window[len(window) // 2])))
    for (x0, y0), (x1, y1) in zip(trend, trend[1:]):
        canvas.line(x0, y0, x1, y1, (70, 130, 200))
        canvas.line(x0, y0 + 1, x1, y1 + 1, (70, 130, 200))

    for level, states, cut_off, tutorial in rows:
        x, y = x_of(level), y_of(states)
        if cut_off:
            canvas.disc(x, y, 4, (200, 40, 40), ring=True)
        else:
            canvas.disc(x, y, 3, (160, 160, 160) if tutorial else (20, 20, 20))
    canvas.png(args.output)
    print("%d levels drawn to %s" % (len(rows), args.output))


if __name__ == "__main__":
    main()
