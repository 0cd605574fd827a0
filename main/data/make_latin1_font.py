#!/usr/bin/env python3
"""Builds latin1_font.inc, the glyphs of codes 0 to 255 of the built-in font.

Every glyph is an 8 x 8 design with each row doubled, so that a picture shown without
interlace (only every second line reaches the screen) still shows every row of it.

- Codes 33 to 126: the 8 x 8 designs of latin1_font_ascii.txt (drawn for kestrel).
- Accented letters of 192 to 255: composed from those designs and an accent: small
  letters keep their shape under a two-row accent; capitals give up one of two equal
  rows to make room for a one-row accent.
- The other codes of 161 to 255: taken from Uni2-Terminus16.psf.gz of the Debian package
  console-setup-linux (1.221), a PSF1 console font with a Unicode table (Latin-1 codes
  equal their code points), reduced to 8 rows by joining pairs of rows. Licence of those
  source glyphs: SIL Open Font License 1.1 (see LATIN1_FONT_LICENSE.txt).
- The system's own fixed shapes: codes 32 and 160 blank, 127 a box, 95 a full-width bar
  on rows 12 and 13, and every control code (0-31, 128-159) the bar of 95.

Usage: make_latin1_font.py Uni2-Terminus16.psf.gz latin1_font_ascii.txt > latin1_font.inc
"""
import gzip
import struct
import sys


def read_psf1(path):
    data = gzip.open(path).read()
    if data[0:2] != b"\x36\x04":
        raise SystemExit("not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    table = {}
    pos = 4 + count * height
    for index in range(count):
        in_sequence = False
        while True:
            (cp,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if cp == 0xFFFF:
                break
            if cp == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                table.setdefault(cp, index)
    return height, glyphs, table


def read_designs(path):
    """The 8 x 8 designs: a line holding the character and a blank, then 8 rows of
    '.' and '#'."""
    lines = open(path, encoding="latin-1").read().split("\n")
    designs = {}
    i = 0
    while i < len(lines):
        if not lines[i]:
            i += 1
            continue
        code = ord(lines[i][0])
        rows = lines[i + 1:i + 9]
        assert len(rows) == 8 and all(len(r) == 8 for r in rows), lines[i]
        designs[code] = [int(r.replace(".", "0").replace("#", "1"), 2) for r in rows]
        i += 9
    return designs


def rows_of(pattern):
    return [int(r.replace(".", "0").replace("#", "1"), 2) for r in pattern.split()]


# Accents: two rows over a small letter, one row over a capital.
SMALL_ACCENT = {
    "grave": rows_of("..#..... ...#...."), "acute": rows_of("....#... ...#...."),
    "circ": rows_of("...#.... ..#.#..."), "tilde": rows_of("..##.#.. .#.##..."),
    "diaer": rows_of("..#.#... ........"), "ring": rows_of("..###... ..#.#..."),
}
CAPITAL_ACCENT = {
    "grave": rows_of("..#....."), "acute": rows_of("....#..."), "circ": rows_of("..#.#..."),
    "tilde": rows_of(".##.#..."), "diaer": rows_of(".#...#.."), "ring": rows_of("...#....")
}
ACCENTED = {}
for base, codes in (("A", 192), ("a", 224)):
    for offset, accent in enumerate(("grave", "acute", "circ", "tilde", "diaer", "ring")):
        ACCENTED[codes + offset] = (base, accent)
for base, codes in (("E", 200), ("I", 204), ("e", 232), ("i", 236)):
    for offset, accent in enumerate(("grave", "acute", "circ", "diaer")):
        ACCENTED[codes + offset] = (base, accent)
for base, codes in (("O", 210), ("o", 242)):
    for offset, accent in enumerate(("grave", "acute", "circ", "tilde", "diaer")):
        ACCENTED[codes + offset] = (base, accent)
for base, codes in (("U", 217), ("u", 249)):
    for offset, accent in enumerate(("grave", "acute", "circ", "diaer")):
        ACCENTED[codes + offset] = (base, accent)
ACCENTED.update({209: ("N", "tilde"), 241: ("n", "tilde"), 221: ("Y", "acute"),
                 253: ("y", "acute"), 255: ("y", "diaer")})
CEDILLA = {199: "C", 231: "c"}


def compose(designs, base, accent):
    rows = list(designs[ord(base)])
    if base.islower():
        if base == "i":
            rows[0] = 0  # the accent replaces the dot
        return SMALL_ACCENT[accent] + rows[2:]
    # A capital fills rows 0 to 6: drop the first row that repeats its neighbour.
    body = rows[:7]
    drop = next((k for k in range(1, 6) if body[k] == body[k + 1]), 3)
    del body[drop]
    return CAPITAL_ACCENT[accent] + body + rows[7:]


def halve(glyph):
    """16 rows to 8: joins pairs of rows, in the phase that keeps more of the shape."""
    def joined(phase):
        return [(glyph[2 * k + phase] if 2 * k + phase < 16 else 0) |
                (glyph[2 * k + phase + 1] if 2 * k + phase + 1 < 16 else 0) for k in range(8)]
    def changes(rows):
        return sum(1 for k in range(1, 8) if rows[k] != rows[k - 1])
    def ink(rows):
        return sum(bin(r).count("1") for r in rows)
    return max((joined(0), joined(1)), key=lambda rows: (changes(rows), -ink(rows)))


def doubled(rows8):
    return bytes(r for r in rows8 for _ in range(2))


def main():
    height, glyphs, table = read_psf1(sys.argv[1])
    assert height == 16
    designs = read_designs(sys.argv[2])
    bar = bytes([0] * 12 + [0xFF, 0xFF, 0, 0])
    box = bytes([0xFF, 0xFF] + [0xC3] * 12 + [0xFF, 0xFF])
    out = []
    for code in range(256):
        if code in (32, 160):
            glyph = bytes(16)
        elif code == 127:
            glyph = box
        elif code < 32 or 128 <= code < 160 or code == 95:
            glyph = bar
        elif code in designs:
            glyph = doubled(designs[code])
        elif code in ACCENTED:
            glyph = doubled(compose(designs, *ACCENTED[code]))
        elif code in CEDILLA:
            rows = list(designs[ord(CEDILLA[code])])
            rows[7] = rows_of("...##...")[0]
            glyph = doubled(rows)
        else:
            glyph = doubled(halve(glyphs[table[code]]))
        out.append(glyph)
    print("// Generated by make_latin1_font.py; glyphs of codes 0 to 255, 16 rows each.")
    for code, glyph in enumerate(out):
        row = ", ".join("0x%02X" % b for b in glyph)
        print("  {%s},  // %d" % (row, code))


main()
