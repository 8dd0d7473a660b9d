#!/usr/bin/env python3
"""Builds our two glyph fonts from the geometric designs below (TrueType outlines, fontTools).

    make_glyph_fonts.py OUT_DIR

QVGlyphsEx.qvfont  the notebook's editing pencil (U+F464) and the popup menu glyphs 'a'..'l'.
QVCursors.qvfont   the cursor shapes, drawn around the hot spot: the hot spot of every cursor
                   is the glyph's origin (the pen position on the baseline).

Units: 1000 per em. Menu glyphs are centred in their advance and on the line box's middle
(y = 300, halfway between ascent 800 and descent -200) because the menu draws them centred.
Solid contours run clockwise, holes counter-clockwise, so non-zero filling gives unions.
"""
import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1000
ASCENT, DESCENT = 800, -200
MID = (ASCENT + DESCENT) // 2


# --- shape helpers: each returns a list of contours; a contour is a list of
# ('on', x, y) / ('off', x, y) points, closed implicitly.

def area(pts):
    a = 0.0
    for i in range(len(pts)):
        x1, y1 = pts[i][1], pts[i][2]
        x2, y2 = pts[(i + 1) % len(pts)][1], pts[(i + 1) % len(pts)][2]
        a += x1 * y2 - x2 * y1
    return a / 2


def oriented(pts, clockwise=True):
    if (area(pts) < 0) != clockwise:
        pts = list(reversed(pts))
    return pts


def poly(points, hole=False):
    return [oriented([('on', float(x), float(y)) for x, y in points], not hole)]


def circle(cx, cy, r, hole=False):
    # Eight off-curve points on the circumscribed octagon give a close quadratic circle.
    k = r / math.cos(math.pi / 8)
    pts = [('off', cx + k * math.cos(a * math.pi / 4 + math.pi / 8), cy + k * math.sin(a * math.pi / 4 + math.pi / 8))
           for a in range(8)]
    return [oriented(pts, not hole)]


def ring(cx, cy, r_out, r_in):
    return circle(cx, cy, r_out) + circle(cx, cy, r_in, hole=True)


def rect(x1, y1, x2, y2, hole=False):
    return poly([(x1, y1), (x1, y2), (x2, y2), (x2, y1)], hole)


def rounded_rect(x1, y1, x2, y2, r, hole=False):
    pts = []
    for (cx, cy, a0) in ((x2 - r, y2 - r, 0), (x1 + r, y2 - r, 90), (x1 + r, y1 + r, 180), (x2 - r, y1 + r, 270)):
        a = math.radians(a0)
        b = math.radians(a0 + 90)
        pts.append(('on', cx + r * math.cos(a), cy + r * math.sin(a)))
        pts.append(('off', cx + r * math.cos(a) + r * math.cos(b) - r * math.cos(a) * 0, cy + r * math.sin(a) + r * math.sin(b)))
        pts[-1] = ('off', cx + r * (math.cos(a) + math.cos(b)), cy + r * (math.sin(a) + math.sin(b)))
        pts.append(('on', cx + r * math.cos(b), cy + r * math.sin(b)))
    return [oriented(pts, not hole)]


def bar(x1, y1, x2, y2, w):
    """A straight stroke of width w from (x1, y1) to (x2, y2) with square ends."""
    dx, dy = x2 - x1, y2 - y1
    l = math.hypot(dx, dy)
    nx, ny = -dy / l * w / 2, dx / l * w / 2
    return poly([(x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny)])


def polyline(points, w):
    out = []
    for (a, b) in zip(points, points[1:]):
        out += bar(a[0], a[1], b[0], b[1], w)
    for p in points[1:-1]:
        out += circle(p[0], p[1], w / 2)  # round joins
    return out


def transform(contours, fn):
    return [oriented([(k, *fn(x, y)) for (k, x, y) in c], area(c) < 0) for c in contours]


def rotate(contours, deg, cx=0, cy=0):
    a = math.radians(deg)
    ca, sa = math.cos(a), math.sin(a)
    return transform(contours, lambda x, y: (cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca))


def move(contours, dx, dy):
    return transform(contours, lambda x, y: (x + dx, y + dy))


def scale(contours, s):
    return transform(contours, lambda x, y: (x * s, y * s))


def arrow_head(tx, ty, deg, length, width):
    """A filled triangle whose tip is at (tx, ty), pointing in direction deg."""
    a = math.radians(deg)
    bx, by = tx - length * math.cos(a), ty - length * math.sin(a)
    nx, ny = -math.sin(a) * width / 2, math.cos(a) * width / 2
    return poly([(tx, ty), (bx + nx, by + ny), (bx - nx, by - ny)])


def double_arrow(deg, half=470, head=230, headw=300, shaft=110):
    """A two-headed arrow through the origin."""
    a = math.radians(deg)
    ux, uy = math.cos(a), math.sin(a)
    out = arrow_head(half * ux, half * uy, deg, head, headw)
    out += arrow_head(-half * ux, -half * uy, deg + 180, head, headw)
    s = half - head + 10
    out += bar(-s * ux, -s * uy, s * ux, s * uy, shaft)
    return out


# --- the menu and notebook glyphs (QVGlyphsEx)

def pencil():
    # Body along a 45 degree diagonal with a sharpened tip at the lower left and an eraser cap.
    body = rect(-70, -300, 70, 230)
    tip = poly([(-70, -300), (0, -470), (70, -300)])
    lead = poly([(-26, -406), (0, -470), (26, -406)], hole=False)
    cap = rounded_rect(-70, 270, 70, 420, 30)
    shape = body + tip + cap
    band = rect(-70, 230, 70, 270)
    shape = shape + band
    shape = rotate(shape, -45)
    return move(shape, 360, MID), 720


def menu_glyphs():
    g = {}
    w = 600
    cx = w / 2
    g['a'] = (poly([(cx - 90, MID - 190), (cx - 90, MID + 190), (cx + 130, MID)]), w)           # submenu arrow
    g['b'] = (polyline([(cx - 200, MID + 10), (cx - 60, MID - 140), (cx + 210, MID + 200)], 95), w)  # check mark
    g['c'] = (rounded_rect(cx - 200, MID - 200, cx + 200, MID + 200, 60)
              + rounded_rect(cx - 140, MID - 140, cx + 140, MID + 140, 20, hole=True), w)     # empty box
    dots = []
    for col in (-1, 1):
        for row in (-1, 0, 1):
            dots += circle(cx + col * 85, MID + row * 150, 52)
    g['d'] = (dots, w)                                                                        # drag handle
    g['e'] = (poly([(cx + 90, MID - 190), (cx + 90, MID + 190), (cx - 130, MID)]), w)       # back arrow
    g['f'] = (poly([(cx - 190, MID + 90), (cx + 190, MID + 90), (cx, MID - 130)]), w)       # drop-down arrow
    g['g'] = (rect(cx - 210, MID - 45, cx + 210, MID + 45) + rect(cx - 45, MID - 210, cx - 45 + 90, MID - 45)
              + rect(cx - 45, MID + 45, cx + 45, MID + 210), w)                               # plus
    g['h'] = (rect(cx - 210, MID - 45, cx + 210, MID + 45), w)                                # minus
    g['i'] = (bar(cx - 170, MID - 170, cx + 170, MID + 170, 90) + bar(cx - 170, MID + 170, cx + 170, MID - 170, 90), w)  # close
    g['j'] = (ring(cx, MID, 205, 140), w)                                                     # radio ring
    star = []
    for k in range(10):
        r = 230 if k % 2 == 0 else 95
        a = math.radians(90 + 36 * k)
        star.append((cx + r * math.cos(a), MID + r * math.sin(a)))
    g['k'] = (poly(star), w)                                                                  # favourite
    g['l'] = (circle(cx, MID, 95), w)                                                         # radio dot
    # Drawn a quarter larger than designed, about their centre.
    return {k: (transform(c, lambda x, y: (cx + (x - cx) * 1.25, MID + (y - MID) * 1.25)), a) for k, (c, a) in g.items()}


# --- cursors (QVCursors): the origin is the hot spot; y up, so "below" is negative y.

def pointer(s=1.0):
    pts = [(0, 0), (0, -1060), (250, -830), (400, -1150), (540, -1090), (390, -780), (720, -780)]
    return poly([(x * s, y * s) for x, y in pts])


def cursor_glyphs():
    g = {}
    g['Z'] = pointer()                                                     # arrow: tip
    g['u'] = ring(0, 0, 300, 200) + circle(0, 0, 70)                       # touch point: centre
    g['A'] = (rect(-40, -520, 40, -90) + rect(-40, 90, 40, 520) + rect(-520, -40, -90, 40)
              + rect(90, -40, 520, 40) + rect(-25, -25, 25, 25))           # cross: centre
    g['N'] = double_arrow(45)                                              # NE-SW resize
    g['H'] = double_arrow(90)                                              # N-S resize
    g['O'] = double_arrow(-45)                                             # NW-SE resize
    g['G'] = double_arrow(0)                                               # W-E resize
    g['M'] = double_arrow(0) + double_arrow(90)                            # move: centre
    g['P'] = arrow_head(0, 0, -90 + 180, 360, 520) + rect(-70, -900, 70, -330)  # up arrow: tip
    box = rect(380, -1180, 820, -800) + rect(430, -1130, 770, -850, hole=True)
    g['n'] = pointer(0.9) + box                                            # drag: tip
    g['s'] = pointer(0.9) + box + rect(460, -1260, 900, -1220) + rect(860, -1260, 900, -880)  # multi-drag
    no = ring(620, -980, 230, 165) + rotate(rect(-200, -32, 200, 32), 45, 0, 0)
    no = ring(620, -980, 230, 165) + move(rotate(rect(-190, -32, 190, 32), 45), 620, -980)
    g['q'] = pointer(0.9) + no                                             # no drop: tip
    g['l'] = ring(0, 0, 420, 320) + rotate(rect(-340, -50, 340, 50), 45)   # no: centre
    split_h = rect(-110, -460, -50, 460) + rect(50, -460, 110, 460)
    g['I'] = split_h + arrow_head(-480, 0, 180, 250, 330) + arrow_head(480, 0, 0, 250, 330) + \
        rect(-250, -40, -110, 40) + rect(110, -40, 250, 40)                # horizontal split: centre
    g['J'] = rotate(g['I'], 90)                                            # vertical split: centre
    q = polyline([(470, -690), (470, -640), (520, -590), (600, -590), (650, -640), (650, -720), (560, -800),
                  (560, -880)], 75) + circle(560, -990, 50)
    g['R'] = pointer(0.9) + q                                              # help: tip
    # Pointing hand: fingertip at the origin, palm below it.
    hand = rounded_rect(-90, -560, 90, 0, 90)
    for i, (x, top) in enumerate(((110, -330), (290, -370), (470, -420))):
        hand += rounded_rect(x - 20, -760, x + 150, top, 80)
    hand += rounded_rect(-90, -1060, 620, -560, 140)
    hand += rounded_rect(-380, -760, -60, -560, 90)
    g['U'] = hand                                                          # hand: fingertip
    # The toolkit's own cursors (numbers 200..213).
    lens = ring(-200, 200, 200, 140) + bar(-60, 60, 250, -250, 110)        # magnifier, lens centre at origin after move
    g['C'] = move(lens + rect(-290, 175, -110, 225) + rect(-225, 110, -175, 290), 200, -200)  # zoom in: lens centre
    g['D'] = move(lens + rect(-290, 175, -110, 225), 200, -200)            # zoom out: lens centre
    open_hand = rounded_rect(-300, -350, 300, 150, 150)
    for x in (-260, -110, 40, 190):
        open_hand += rounded_rect(x, 50, x + 110, 480, 55)
    open_hand += rotate(rounded_rect(280, -150, 390, 200, 55), -30, 300, -100)
    g['E'] = move(open_hand, -40, -65)                                                    # pan (open hand): centre
    closed = rounded_rect(-300, -350, 300, 150, 150)
    for x in (-260, -110, 40, 190):
        closed += rounded_rect(x, 60, x + 110, 250, 55)
    g['F'] = move(closed, 0, 50)                                                       # grab (closed hand): centre
    g['V'] = double_arrow(90) + rect(-260, -30, 260, 30)                   # vertical value drag: centre
    g['m'] = move(scale(double_arrow(0) + double_arrow(90), 0.6), 0, 0) + ring(0, 0, 110, 60)  # free move
    g['W'] = double_arrow(0) + rect(-30, -300, 30, 300)                    # column resize: centre
    pen = rotate(rect(-60, 120, 60, 760) + poly([(-60, 120), (0, 0), (60, 120)]), -35)
    g['Q'] = pen                                                           # draw: pen tip
    g['t'] = (rect(-40, -480, 40, 480) + rect(-200, 440, 200, 500) + rect(-200, -500, 200, -440))  # text: centre
    g['v'] = rotate(rect(-45, 80, 45, 560) + poly([(-45, 80), (0, 0), (45, 80)]) + rounded_rect(-120, 540, 120, 760, 60), -40)  # pick: tip
    return g


def build(path, family, glyphs, advances=None):
    names = ['.notdef', 'space'] + ['g%04X' % cp for cp in sorted(glyphs)]
    cmap = {0x20: 'space'}
    pen_glyphs = {}
    metrics = {}
    notdef = TTGlyphPen(None)
    for c in rect(80, 0, 520, 700) + rect(140, 60, 460, 640, hole=True):
        draw(notdef, c)
    pen_glyphs['.notdef'] = notdef.glyph()
    metrics['.notdef'] = (600, 80)
    pen_glyphs['space'] = TTGlyphPen(None).glyph()
    metrics['space'] = (300, 0)
    for cp, (contours, adv) in sorted(glyphs.items()):
        name = 'g%04X' % cp
        cmap[cp] = name
        pen = TTGlyphPen(None)
        xmin = None
        for c in contours:
            draw(pen, c)
            for (_, x, _y) in c:
                xmin = x if xmin is None else min(xmin, x)
        pen_glyphs[name] = pen.glyph()
        metrics[name] = (adv, int(math.floor(xmin or 0)))
    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(pen_glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular'})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT,
                sCapHeight=700, sxHeight=500, version=4)
    fb.setupPost()
    fb.save(path)


def draw(pen, contour):
    pts = [(round(x), round(y)) for (_, x, y) in contour]
    kinds = [k for (k, _, _) in contour]
    if all(k == 'off' for k in kinds):
        pen.qCurveTo(*pts, None)
        pen.closePath()
        return
    # Start on an on-curve point.
    start = kinds.index('on')
    pts = pts[start:] + pts[:start]
    kinds = kinds[start:] + kinds[:start]
    pen.moveTo(pts[0])
    i = 1
    n = len(pts)
    while i < n:
        if kinds[i] == 'on':
            pen.lineTo(pts[i])
            i += 1
        else:
            offs = []
            while i < n and kinds[i] == 'off':
                offs.append(pts[i])
                i += 1
            end = pts[i] if i < n else pts[0]
            pen.qCurveTo(*offs, end)
            i += 1
    pen.closePath()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    glyphs = {ord(k): v for k, v in menu_glyphs().items()}
    glyphs[0xF464] = pencil()
    build(os.path.join(out, 'QVGlyphsEx.qvfont'), 'QV Glyphs Ex', glyphs)
    cursors = {}
    for k, contours in cursor_glyphs().items():
        cursors[ord(k)] = (contours, 800)
    build(os.path.join(out, 'QVCursors.qvfont'), 'QV Cursors', cursors)


if __name__ == '__main__':
    main()
