#!/usr/bin/python3
"""Makes cp437_8x16.js: the 8 x 16 glyphs of all 256 codes of code page 437, for the page's screen.

The glyphs come from Debian's console-setup-linux fonts ("All console fonts are public domain by
nature.", /usr/share/doc/console-setup-linux/copyright), taken through each font's Unicode table;
the block elements and shades, and the few symbols those fonts lack or draw unlike a PC's, are
drawn below. Standard library only; the output depends on nothing but the fonts and this file.

  make_font.py                  write cp437_8x16.js next to this script
  make_font.py --check          exit 1 when the kept cp437_8x16.js is not what this script makes now
  make_font.py --preview F.pgm  write a 16 x 16 grid of all glyphs scaled x2 (.pgm or .png;
                                --scale N for another size); cells touch, on a checkerboard of greys
A source font missing exits 3 (apt-get install console-setup-linux).
"""

import argparse
import base64
import gzip
import os
import struct
import sys
import zlib

FONT_DIR = "/usr/share/consolefonts"
FONT_MISSING = 3  # exit code; argparse takes 2 for a bad command line

# Searched in this order for each character. Both are built from the same VGA-style source
# (u_vga16.bdf) and draw alike what both have a glyph of their own for. FullGreek-VGA16 comes
# first: it has a glyph of its own for each character it maps, among them the real double-line
# box drawing, the PC's symbols of codes 1..31 and 127, and the block elements. Uni2-VGA16 (like
# Lat15-VGA16) lacks most of those and maps some to stand-ins (the double lines to the single
# ones, ▲ ▼ to ↑ ↓), so it comes second: it gives only å Å ì ò, which FullGreek-VGA16 lacks.
FONTS = ("FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz")

# Tried when no font has the character itself: the same shape under another Unicode name.
ALIASES = {"►": "▶", "◄": "◀"}

# Code page 437 as Unicode: codes 1..31 and 127 are the PC's symbols, 0 and 255 show blank.
CP437 = (
    "\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    + "".join(chr(c) for c in range(0x20, 0x7F))
    + "⌂"
    "ÇüéâäàåçêëèïîìÄÅ"
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩"
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"
)

BLANK = (0, 32, 255)


def repeated(*rows):
    return bytes(rows[i % len(rows)] for i in range(16))


# Exact patterns, not taken from a font (they agree with FullGreek-VGA16's own).
PATTERNS = {
    176: repeated(0x11, 0x44),  # ░ 25%: ...#...# / .#...#..
    177: repeated(0x55, 0xAA),  # ▒ 50%: .#.#.#.# / #.#.#.#.
    178: repeated(0xDD, 0x77),  # ▓ 75%: ##.###.# / .###.###
    219: repeated(0xFF),  # █
    220: bytes(8) + bytes([0xFF] * 8),  # ▄ bottom 8 rows
    221: repeated(0xF0),  # ▌ left 4 columns
    222: repeated(0x0F),  # ▐ right 4 columns
    223: bytes([0xFF] * 8) + bytes(8),  # ▀ top 8 rows
}

# Drawn here, where the fonts' glyph is unlike a PC's: their ☼ is a thin asterisk and their ○ ◙
# a large ring. Rows top first; '#' is a pixel. Like the letters, they leave the 8th column blank
# (☼☼☼ stays three suns) or centre on the 8 columns as • and ◘ do.
DRAWN = {
    9: """
        ........
        ........
        ........
        ........
        ........
        ..####..
        .##..##.
        .#....#.
        .#....#.
        .##..##.
        ..####..
        ........
        ........
        ........
        ........
        ........
    """,  # ○
    10: """
        ########
        ########
        ########
        ########
        ########
        ##....##
        #..##..#
        #.####.#
        #.####.#
        #..##..#
        ##....##
        ########
        ########
        ########
        ########
        ########
    """,  # ◙, ○ inverted as ◘ is • inverted
    15: """
        ........
        ........
        ........
        ...#....
        #..#..#.
        .#####..
        .##.##..
        ###.###.
        .##.##..
        .#####..
        #..#..#.
        ...#....
        ........
        ........
        ........
        ........
    """,  # ☼
}


class FontMissing(Exception):
    pass


def drawing(text):
    rows = text.split()
    if len(rows) != 16 or any(len(r) != 8 or set(r) - set("#.") for r in rows):
        raise ValueError("a drawing is 16 rows of 8 '#' or '.': %r" % rows)
    return bytes(int(r.replace("#", "1").replace(".", "0"), 2) for r in rows)


def read_psf(path):
    """Glyphs (16 bytes each) and {code point: glyph index} of an 8 x 16 PSF1 or PSF2 font."""
    if not os.path.exists(path):
        raise FontMissing(path)
    with gzip.open(path) as f:
        data = f.read()
    first = {}
    if data[:2] == b"\x36\x04":  # PSF1: mode, height; Unicode table of u16 entries
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        if not mode & 2:
            raise ValueError(path + " has no Unicode table")
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        pos, width = 4 + count * height, 8
        for index in range(count):
            in_sequence = False
            while True:
                (u,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if u == 0xFFFF:
                    break
                if u == 0xFFFE:  # what follows are sequences of several code points
                    in_sequence = True
                elif not in_sequence:
                    first.setdefault(u, index)
    elif data[:4] == b"\x72\xb5\x4a\x86":  # PSF2
        _, _, header, flags, count, size, height, width = struct.unpack_from("<8I", data)
        if width != 8 or not flags & 1:
            raise ValueError(path + " is not 8 wide with a Unicode table")
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        pos = header + count * size
        for index in range(count):
            end = data.index(b"\xff", pos)
            single = data[pos:end].split(b"\xfe")[0].decode("utf-8")
            pos = end + 1
            for ch in single:
                first.setdefault(ord(ch), index)
    else:
        raise ValueError(path + " is not a PSF font")
    if (width, height) != (8, 16):
        raise ValueError("%s is %dx%d, not 8x16" % (path, width, height))
    return glyphs, first


def from_fonts(fonts, ch):
    for wanted in (ch, ALIASES.get(ch)):
        for name, (font_glyphs, table) in fonts:
            if wanted is not None and ord(wanted) in table:
                return font_glyphs[table[ord(wanted)]], "%s U+%04X" % (name, ord(wanted))
    return None, None


def make_glyphs(font_dir=FONT_DIR):
    """The 256 glyphs, 16 bytes each, and for each code where it came from."""
    assert len(CP437) == 256
    assert CP437[0x80:] == bytes(range(0x80, 0x100)).decode("cp437"), "CP437 table mistyped"
    fonts = [(name, read_psf(os.path.join(font_dir, name))) for name in FONTS]
    glyphs, sources = [], []
    for code, ch in enumerate(CP437):
        if code in BLANK:
            glyph, source = bytes(16), "blank"
        elif code in PATTERNS:
            glyph, source = PATTERNS[code], "pattern"
        elif code in DRAWN:
            glyph, source = drawing(DRAWN[code]), "drawn"
        else:
            glyph, source = from_fonts(fonts, ch)
            if glyph is None:
                raise SystemExit("no glyph for code %d %s (U+%04X)" % (code, ch, ord(ch)))
        assert len(glyph) == 16
        glyphs.append(bytes(glyph))
        sources.append(source)
    check(glyphs)
    return glyphs, sources


def check(glyphs):
    for code, glyph in enumerate(glyphs):
        if (code in BLANK) != (not any(glyph)):
            raise SystemExit("code %d is %s" % (code, "not blank" if code in BLANK else "blank"))
    seen = {}
    for code, glyph in enumerate(glyphs):
        if code not in BLANK:
            if glyph in seen:
                raise SystemExit("codes %d and %d are drawn the same" % (seen[glyph], code))
            seen[glyph] = code


def module_text(glyphs):
    data = base64.b64encode(b"".join(glyphs)).decode("ascii")
    return (
        "// Generated by make_font.py from Debian's console-setup-linux fonts %s "
        "(/usr/share/consolefonts) and its own drawings: do not edit by hand, run make_font.py.\n"
        "// glyphRows[code * 16 + row]: code page 437 code 0..255, row 0..15 top first, "
        "one byte a row, high bit = leftmost pixel.\n"
        'const data = "%s";\n'
        "export const glyphRows = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));\n"
        % (" and ".join(name.split(".")[0] for name in FONTS), data)
    )


def png_bytes(width, height, rows):
    def chunk(kind, body):
        crc = struct.pack(">I", zlib.crc32(kind + body))
        return struct.pack(">I", len(body)) + kind + body + crc

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)  # 8-bit grey
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write_preview(glyphs, path, scale):
    """Code c at column c % 16, row c // 16; cells touch so lines can be seen to join."""
    width, height = 16 * 8 * scale, 16 * 16 * scale
    rows = []
    for y in range(height):
        cell_row, glyph_row = divmod(y // scale, 16)
        row = bytearray()
        for x in range(width):
            cell_col, bit = divmod(x // scale, 8)
            code = cell_row * 16 + cell_col
            on = glyphs[code][glyph_row] >> (7 - bit) & 1
            row.append(255 if on else (0 if (cell_row + cell_col) % 2 else 60))
        rows.append(row)
    if path.endswith(".png"):
        out = png_bytes(width, height, rows)
    else:
        out = b"P5\n%d %d\n255\n" % (width, height) + b"".join(bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="exit 1 when the kept table differs from what this script makes")
    parser.add_argument("--preview", metavar="FILE",
                        help="write a grid of all glyphs (.pgm or .png)")
    parser.add_argument("--scale", type=int, default=2, help="preview scale (2)")
    parser.add_argument("--sources", action="store_true", help="print where each glyph comes from")
    parser.add_argument("--output", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         "cp437_8x16.js"))
    args = parser.parse_args()
    try:
        glyphs, sources = make_glyphs()
    except FontMissing as missing:
        print("make_font.py: %s is absent; apt-get install console-setup-linux" % missing,
              file=sys.stderr)
        return FONT_MISSING
    text = module_text(glyphs)
    if args.sources:
        for code, source in enumerate(sources):
            print("%3d %s %s" % (code, CP437[code] if code not in BLANK else " ", source))
    if args.preview:
        write_preview(glyphs, args.preview, args.scale)
    if args.check:
        try:
            with open(args.output, encoding="utf-8") as f:
                kept = f.read()
        except FileNotFoundError:
            kept = None
        if kept != text:
            print("make_font.py: %s is not what make_font.py makes now; run make_font.py"
                  % args.output, file=sys.stderr)
            return 1
        print("make_font.py: %s is what make_font.py makes" % args.output)
        return 0
    if not args.preview and not args.sources:
        with open(args.output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
