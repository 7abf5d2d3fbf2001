#!/usr/bin/env python3
"""Regenerates the XPM pictures in this folder: python3 make_art.py

The glyphs and the small face are character maps, so a change shows up as a readable diff; the
two 20 x 250 strips beside the graph are computed. Output is deterministic; run it from any
directory.
"""
import math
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

# Strip colours: a few fixed shades with ordered dithering between them, for the 8-bit look.
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
STRIP_W, STRIP_H = 20, 250

# Night sky to the light grey of the window, dark at the top where the flag sits.
RAMP = ['#182030', '#1C2C48', '#2C4068', '#465C88', '#6878A4', '#8C98BC', '#B0B8D0', '#D0D4E0']

WALDO_PALETTE = {
    '.': 'None',
    'w': '#F8F8F8',  # beanie white, lens
    'W': '#C8C8D0',  # white in shadow
    'r': '#E02020',  # beanie red
    'd': '#901010',  # beanie outline
    'h': '#6A3A1A',  # hair
    's': '#F8C8A0',  # skin
    'S': '#D89870',  # skin shadow
    'g': '#282828',  # glasses frame
    'p': '#2850A0',  # eyes
    'm': '#B03030',  # mouth
}

WALDO = [
    ".......wWw.......",
    "......wwwwW......",
    "......drrrd......",
    ".....dwwwwwd.....",
    "....drrrrrrrd....",
    "....dwwwwwwWd....",
    "...drrrrrrrrrd...",
    "..dwwwwwwwwwWWd..",
    "..hhssssssssshh..",
    "..hsgggsssgggSh..",
    ".Ssgwpwgggwpwgss.",
    ".SsgwwwgsgwwwgsS.",
    "..ssgggsssgggsS..",
    "..sssssSssssssS..",
    "...ssmsssssmsS...",
    "....ssmmmmmsS....",
    ".....SsssssS.....",
]


def noise(x, y, seed):
    """Small deterministic hash in 0..255, so regenerating gives identical files."""
    h = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFF


def ramp_colour(x, y, t):
    """Dithered colour at fraction t (0..1) along RAMP."""
    pos = max(0.0, min(1.0, t)) * (len(RAMP) - 1)
    low = int(pos)
    if low >= len(RAMP) - 1:
        return RAMP[-1]
    return RAMP[low + 1] if (pos - low) * 16 > BAYER4[y % 4][x % 4] else RAMP[low]


def strip_flag():
    """A chequered flag at the top whose white squares dissolve into a dithered night sky."""
    flag_end, fade_end = 80, 140
    rows = []
    for y in range(STRIP_H):
        row = []
        for x in range(STRIP_W):
            # The flag waves a little: columns shift up and down along a gentle curve.
            fy = y + int(round(1.5 * math.sin(x / 3.2)))
            white = (x // 5 + fy // 5) % 2 == 0
            sky = ramp_colour(x, y, (y - flag_end) / (STRIP_H - flag_end))
            if y < flag_end:
                colour = '#F0F0F0' if white else '#182030'
            elif y < fade_end and white:
                # White squares fade out one dither step at a time; dark ones already match the sky.
                t = (y - flag_end) / (fade_end - flag_end)
                colour = '#F0F0F0' if t * 16 <= BAYER4[y % 4][x % 4] else sky
            else:
                colour = sky
            row.append(colour)
        rows.append(row)
    return rows


def strip_kerb():
    """A red-and-white kerb seen from above, with asphalt on the graph side and grass outside."""
    rows = []
    block = 14
    for y in range(STRIP_H):
        row = []
        for x in range(STRIP_W):
            if x < 6:  # asphalt
                n = noise(x, y, 3)
                colour = '#5A5A5E' if n < 60 else ('#707074' if n > 230 else '#646468')
            elif x < 14:  # kerb blocks with a lit top edge and a shaded bottom edge
                red = (y // block) % 2 == 0
                yy = y % block
                if x == 6 or x == 13:
                    colour = '#901818' if red else '#A8A8A8'
                elif yy == 0:
                    colour = '#FF7070' if red else '#FFFFFF'
                elif yy == block - 1:
                    colour = '#901818' if red else '#A8A8A8'
                else:
                    colour = '#E02020' if red else '#E8E8E8'
            else:  # grass
                n = noise(x, y, 5)
                colour = '#287828' if n < 90 else ('#48A040' if n > 200 else '#38902F')
            row.append(colour)
        rows.append(row)
    return rows


def palette_rows(pixels):
    """Turns rows of colour strings into rows of one-character keys plus the palette."""
    keys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-=@"
    palette = {}
    for row in pixels:
        for c in row:
            if c not in palette.values():
                palette[keys[len(palette)]] = c
    lookup = {c: k for k, c in palette.items()}
    return ["".join(lookup[c] for c in row) for row in pixels], palette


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
    write_xpm("image1", *palette_rows(strip_flag()))
    write_xpm("image2", *palette_rows(strip_kerb()))
    write_xpm("waldo2", WALDO, WALDO_PALETTE)
