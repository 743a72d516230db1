#!/usr/bin/python3
# Draws the expected pages of the cases in layouts.txt with cairo, through the drawing of the
# appearance layouts (RizOre/core/Tests/testdata/appearance/make-expected.py), as the page
# shows on screen: a page turned by /Rotate 90 is drawn turned, its widget upright at the
# place the turn moves it to.  The logo is the default handler's (a square frame).  A layout
# reads right to left when its saved appearance says so, or for the kind Name when the signer's
# name does.  Writes <name>.png beside this script at 72 dpi.
import importlib.util, os

here = os.path.dirname(os.path.abspath(__file__))
layouts_py = os.path.join(here, '../../../RizOre/core/Tests/testdata/appearance/make-expected.py')
spec = importlib.util.spec_from_file_location('layouts', layouts_py)
layouts = importlib.util.module_from_spec(spec)
spec.loader.exec_module(layouts)

saved = {}
for fields in layouts.cases(os.path.join(here, 'appearances.txt')):
    saved[fields[0]] = fields[1:]


def screen_case(fields):
    """The case as the core table's columns, in the page's on-screen space."""
    name, pw, ph, rotate, x1, y1, x2, y2, appearance, signer = fields
    pw, ph, x1, y1, x2, y2 = map(float, (pw, ph, x1, y1, x2, y2))
    if rotate == '90':  # turned clockwise: x runs down the screen, y to the right
        pw, ph, x1, y1, x2, y2 = ph, pw, y1, pw - x2, y2, pw - x1
    kind, logo, direction = saved[appearance]
    rtl = direction == '1' or (direction == '0' and kind == 'Name' and signer == 'rtl')
    return [name, pw, ph, x1, y1, x2, y2, 0, kind, logo, '1' if rtl else '2', 'latin']


if __name__ == '__main__':
    for fields in layouts.cases(os.path.join(here, 'layouts.txt')):
        layouts.draw_case(screen_case(fields), os.path.join(here, fields[0] + '.png'), 'frame')
