#!/usr/bin/python3
"""Writes pdfdoc.txt: every byte of PDFDocEncoding and the character python3-pikepdf reads
for it, one "XX UUUU" line per byte ("XX -" for the bytes it leaves undefined).
Run: /usr/bin/python3 make_pdfdoc.py > pdfdoc.txt  (in host/text/testdata)
"""
import pikepdf  # noqa: F401  (registers the "pdfdoc" codec)

for b in range(256):
    try:
        print("%02X %04X" % (b, ord(bytes([b]).decode("pdfdoc"))))
    except UnicodeDecodeError:
        print("%02X -" % b)
