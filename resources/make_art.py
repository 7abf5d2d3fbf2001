#!/usr/bin/env python3
"""Regenerates the XPM pictures in this folder: python3 make_art.py

All pictures are drawn here as character maps so that a change shows up as a readable diff.
Output is deterministic; run it from any directory.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Glyphs are drawn with black as the transparent colour, so no shape may use pure black.
GLYPH_PALETTE = {
    '.': '#000000',
    'r': '#FF3838',  # red face
    'R': '#FF9090',  # red highlight
    'd': '#A80000',  # red outline
    'y': '#FFE000',  # yellow face
    'w': '#FFFFB0',  # yellow highlight
    'o': '#B07800',  # yellow outline
    'a': '#FFB000',  # light rays
    'l': '#E0E0E0',  # light grey
    'g': '#A8A8A8',  # grey
    'G': '#686868',  # dark grey outline
    'D': '#404040',  # darkest grey (slots, shadow)
}

GLYPH_R = [
    "................",
    "..dddddddddd....",
    "..dRRRRRRRrrd...",
    "..dRrrrrrrrrrd..",
    "..dRrrddddrrrd..",
    "..dRrrd..drrrd..",
    "..dRrrd..drrrd..",
    "..dRrrddddrrrd..",
    "..dRrrrrrrrrd...",
    "..dRrrrrrrrd....",
    "..dRrrddrrrd....",
    "..dRrrd.drrrd...",
    "..dRrrd..drrrd..",
    "..dRrrd...drrrd.",
    "..ddddd....dddd.",
    "................",
]

GLYPH_UP = [
    ".......oo.......",
    "......owyo......",
    ".....owyyyo.....",
    "....owyyyyyo....",
    "...owyyyyyyyo...",
    "..owyyyyyyyyyo..",
    ".owyyyyyyyyyyyo.",
    ".oooowyyyyyoooo.",
    "....owyyyyyo....",
    "....owyyyyyo....",
    "....owyyyyyo....",
    "....owyyyyyo....",
    "....owyyyyyo....",
    "....owyyyyyo....",
    "....oooooooo....",
    "................",
]

GLYPH_DOWN = GLYPH_UP[-2::-1] + [GLYPH_UP[-1]]

GLYPH_BULB = [
    "................",
    ".a.....aa.....a.",
    "..a..........a..",
    "......oooo......",
    "....ooyyyyoo....",
    "...owwyyyyyyo...",
    "aa.owyyyyyyyo.aa",
    "...owyyyyyyyo...",
    "...oyyyyyyyyo...",
    "....oyyyyyyo....",
    "..a..oyyyyo..a..",
    ".a...GggggG...a.",
    ".....GllllG.....",
    ".....GggggG.....",
    ".....GllllG.....",
    "......GDDG......",
]

GLYPH_WHISTLE = [
    "................",
    "................",
    ".............ll.",
    "............l..l",
    "............l..l",
    "........GGGGGll.",
    ".dddGGGGGlllgG..",
    "drRrGllllDDDlgG.",
    "drrrGggggggggggG",
    ".dddGGGGgggggggG",
    "......GglggggggG",
    "......GlgggggggG",
    "......GggggggDDG",
    ".......GgggggDG.",
    "........GGGGGG..",
    "................",
]

GLYPH_LEVER = [
    "................",
    "..........GGG...",
    ".........GllgG..",
    ".........GlggG..",
    ".........GgggG..",
    "..........GlG...",
    ".........GlG....",
    "........GlG.....",
    ".......GlG......",
    "......GlG.......",
    ".....GGGGG......",
    "....GlgggGG.....",
    ".GGGGGGGGGGGGGG.",
    ".GllllllllllllG.",
    ".GggggggggggggG.",
    ".GGGGGGGGGGGGGG.",
]

GLYPHS = [GLYPH_R, GLYPH_UP, GLYPH_DOWN, GLYPH_BULB, GLYPH_WHISTLE, GLYPH_LEVER]


def write_xpm(name, rows, palette):
    """Writes rows of palette keys as an XPM; only the colours actually used are listed."""
    used = sorted({ch for row in rows for ch in row})
    width = len(rows[0])
    for row in rows:
        assert len(row) == width, (name, row)
    lines = ["/* XPM */", "static const char *const %s[] = {" % name.replace('.', '_'),
             '"%d %d %d 1",' % (width, len(rows), len(used))]
    lines += ['"%s c %s",' % (ch, palette[ch]) for ch in used]
    lines += ['"%s",' % row for row in rows]
    lines[-1] = lines[-1].rstrip(',')
    lines.append("};")
    with open(os.path.join(HERE, name + ".xpm"), "w") as f:
        f.write("\n".join(lines) + "\n")


def glyph_sheet():
    rows = []
    for glyph in GLYPHS:
        assert len(glyph) == 16 and all(len(r) == 16 for r in glyph)
        rows += [r + "." for r in glyph]
        rows.append("." * 17)
    return rows


if __name__ == "__main__":
    write_xpm("glyphs", glyph_sheet(), GLYPH_PALETTE)
