#!/usr/bin/python3
# Makes marked.pdf: a catalog holding a direct dictionary (/Direct), an indirect dictionary
# (/Dict), a stream whose /Length is an indirect object (/Stream) and an indirect array
# (/Array).  qpdf writes stream lengths as objects of their own only in QDF form, so the file
# is saved that way; the object numbers are printed for the test to check.
# Run from anywhere: /usr/bin/python3 make_marked.py
import os
import re

import pikepdf

here = os.path.dirname(os.path.abspath(__file__))
pdf = pikepdf.new()
pdf.Root.Direct = pikepdf.Dictionary(A=1)
pdf.Root.Dict = pdf.make_indirect(pikepdf.Dictionary(B=2))
pdf.Root.Stream = pdf.make_indirect(pikepdf.Stream(pdf, b"hello stream"))
pdf.Root.Array = pdf.make_indirect(pikepdf.Array([1, 2, 3]))
out = os.path.join(here, "marked.pdf")
pdf.save(out, qdf=True, static_id=True, compress_streams=False)
check = pikepdf.open(out)
for key in ("Dict", "Stream", "Array"):
    print(key, check.Root["/" + key].objgen[0])
# pikepdf reads the length through its reference; the file itself names the object.
length = re.search(rb"/Length (\d+) 0 R", open(out, "rb").read())
assert length, "the stream's length is not an object of its own"
print("Length", int(length.group(1)))
