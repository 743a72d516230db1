#!/usr/bin/python3
# Makes null-key.pdf: a catalog whose /Extra dictionary holds /K null beside /N 1.  pikepdf
# (like qpdf beneath it) leaves null-valued keys out when it saves, so the file is written in
# QDF form, /K null is put into the dictionary's text, and fix-qdf mends the offsets.
import os
import subprocess
import tempfile

import pikepdf

here = os.path.dirname(os.path.abspath(__file__))
pdf = pikepdf.new()
pdf.Root.Extra = pikepdf.Dictionary(N=1)
with tempfile.TemporaryDirectory() as tmp:
    qdf = os.path.join(tmp, "n.pdf")
    pdf.save(qdf, qdf=True, static_id=True)
    data = open(qdf, "rb").read()
    marker = b"/Extra <<\n    /N 1\n"
    assert data.count(marker) == 1, data
    data = data.replace(marker, b"/Extra <<\n    /K null\n    /N 1\n")
    edited = os.path.join(tmp, "e.pdf")
    open(edited, "wb").write(data)
    fixed = subprocess.run(["fix-qdf", edited], check=True, capture_output=True).stdout
open(os.path.join(here, "null-key.pdf"), "wb").write(fixed)
