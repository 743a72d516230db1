#!/usr/bin/python3
"""Writes the bundle's "PNGI" images, bundle/Resources/PNGI/1.png to 92.png.

Each is a 24 x 24 RGBA icon: a rounded square in a colour of its own with a lighter band
whose height tells the number apart.  Plain zlib and struct, so the files can be remade
anywhere: /usr/bin/python3 scripts/make-bundle-images.py
"""
import colorsys
import os
import struct
import zlib

SIZE = 24
COUNT = 92
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bundle", "Resources", "PNGI")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def icon(number):
    r, g, b = (int(c * 255) for c in colorsys.hsv_to_rgb((number * 0.137) % 1.0, 0.6, 0.85))
    band = 2 + number % 18
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter: none
        for x in range(SIZE):
            corner = min(x, SIZE - 1 - x) + min(y, SIZE - 1 - y) < 3
            if corner:
                row += bytes([0, 0, 0, 0])
            elif y >= SIZE - band:
                row += bytes([min(255, r + 60), min(255, g + 60), min(255, b + 60), 255])
            else:
                row += bytes([r, g, b, 255])
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    for n in range(1, COUNT + 1):
        with open(os.path.join(OUT, "%d.png" % n), "wb") as f:
            f.write(icon(n))


if __name__ == "__main__":
    main()
