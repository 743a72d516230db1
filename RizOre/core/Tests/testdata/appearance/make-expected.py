#!/usr/bin/python3
# Draws the expected pictures of the cases in layouts.txt with cairo, from the layout rules of
# saved appearances: the widget's rectangle less its 1-point border is the inner rectangle;
# an aspect (height / width) up to 1 is wide, graphic left half (0 to 0.5) and text from 0.51,
# mirrored for right-to-left; a tall one has the graphic on top (0.51 to 1) and the text below
# 0.5; the logo fills the inner rectangle; graphics keep their proportions, centred.  Only the
# graphics are drawn (the test ignores dark text pixels).  Writes <name>.png at 72 dpi.
# Other tables draw their cases through draw_case.
import cairo, os, sys

here = os.path.dirname(os.path.abspath(__file__))

def fit(box, w, h):
    x0, y0, x1, y1 = box
    s = min((x1 - x0) / w, (y1 - y0) / h)
    ox = x0 + ((x1 - x0) - w * s) / 2
    oy = y0 + ((y1 - y0) - h * s) / 2
    return ox, oy, w * s, h * s

# Logo shapes in their 99 by 99 box: the built-in logo drawn as the box it fills, and the
# default handler's logo, a square frame (10 to 89 less 30 to 69).
LOGOS = {
    'square': [(0, 0, 99, 99)],
    'frame': [(10, 10, 79, 79), (30, 30, 39, 39)],
}


def draw_case(fields, out, logo_shape='square'):
    """Draws one case (the columns of layouts.txt) into the PNG out."""
    name, pw, ph, l, b, r, t, rot, kind, logo, direction, text = fields
    pw, ph, l, b, r, t, rot = map(float, (pw, ph, l, b, r, t, rot))
    w, h = r - l, t - b
    if rot in (90, 270):
        w, h = h, w
    inner = (1, 1, w - 1, h - 1)
    iw, ih = inner[2] - inner[0], inner[3] - inner[1]
    rtl = direction == '1' or text == 'rtl'
    split = kind in ('Icon', 'Name')
    tall = ih / iw > 1
    frac = lambda a, bb, c, d: (inner[0] + iw * a, inner[1] + ih * bb, inner[0] + iw * c,
                                inner[1] + ih * d)
    if not split:
        graphic = frac(0, 0, 1, 1)
    elif tall:
        graphic = frac(0, 0.51, 1, 1)
    elif rtl:
        graphic = frac(0.51, 0, 1, 1)
    else:
        graphic = frac(0, 0, 0.5, 1)
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, int(pw), int(ph))
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    # Page space (y up), then the widget's appearance space turned by /MK /R.
    cr.translate(0, ph)
    cr.scale(1, -1)
    cr.translate(l, b)
    if rot == 90:
        cr.translate(r - l, 0)
        cr.rotate(3.141592653589793 / 2)
    if logo == '1':
        x, y, gw, gh = fit(inner, 99, 99)
        cr.set_source_rgb(1, 0.85, 0.85)
        cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        for lx, ly, lw, lh in LOGOS[logo_shape]:
            cr.rectangle(x + lx * gw / 99, y + ly * gh / 99, lw * gw / 99, lh * gh / 99)
        cr.fill()
    if kind == 'Icon':
        x, y, gw, gh = fit(graphic, 60, 30)
        cr.set_source_rgb(1, 0, 0)
        cr.rectangle(x, y, gw, gh)
        cr.fill()
    surface.write_to_png(out)


def cases(table):
    for line in open(table):
        line = line.split('#')[0].split()
        if line:
            yield line


if __name__ == '__main__':
    for fields in cases(os.path.join(here, 'layouts.txt')):
        draw_case(fields, os.path.join(here, fields[0] + '.png'))
