#!/usr/bin/python3
# compare.py expected.png rendered.ppm: prints the share of pixels whose colour class (white,
# pink logo, red graphic) differs between the expected picture and pdftoppm's; dark pixels of
# the rendering (text) match any class.  Exit status 2 when the sizes differ.
import cairo, sys

def classify(r, g, b):
    if r > 200 and g > 200 and b > 200:
        return 'white'
    if r > 200 and 150 < g < 240 and 150 < b < 240:
        return 'pink'
    if r > 180 and g < 90 and b < 90:
        return 'red'
    return 'other'

png = cairo.ImageSurface.create_from_png(sys.argv[1])
w, h, stride = png.get_width(), png.get_height(), png.get_stride()
data = png.get_data()
ppm = open(sys.argv[2], 'rb').read()
head = ppm.split(maxsplit=4)
pw, ph = int(head[1]), int(head[2])
pix = head[4]
if (pw, ph) != (w, h):
    print('size', w, h, pw, ph)
    sys.exit(2)
differ = 0
for y in range(h):
    for x in range(w):
        o = y * stride + 4 * x
        want = classify(data[o + 2], data[o + 1], data[o])
        p = 3 * (y * w + x)
        r, g, b = pix[p], pix[p + 1], pix[p + 2]
        got = classify(r, g, b)
        if got == want:
            continue
        if max(r, g, b) < 200 and got == 'other':
            continue  # text or its anti-aliased edge
        differ += 1
print('%.5f' % (differ / (w * h)))
