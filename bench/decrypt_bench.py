"""The decryption bench's document and its check, with pikepdf.

make OUT MB   writes a document of about MB megabytes: pages that each draw one image of
              10 MB of pseudo-random gray pixels and hold a small content stream, every
              stream Flate-encoded (so that no writer compresses it anew); no object streams.
same A B      compares the content of two documents from their catalogs and /Info down:
              names, numbers, strings, arrays, dictionaries, and streams by their dictionary
              (without /Length) and stored bytes; exits 1 with the first difference.
"""
import random
import sys
import zlib

import pikepdf

IMAGE = 10_000_000


def make(out, mb):
    pdf = pikepdf.new()
    rnd = random.Random(20261228)
    for page_no in range(max(1, mb * 1_000_000 // IMAGE)):
        pixels = rnd.randbytes(IMAGE)
        image = pikepdf.Stream(pdf, zlib.compress(pixels, 0))
        image.Filter = pikepdf.Name.FlateDecode
        image.Type = pikepdf.Name.XObject
        image.Subtype = pikepdf.Name.Image
        image.Width = 2500
        image.Height = IMAGE // 2500
        image.ColorSpace = pikepdf.Name.DeviceGray
        image.BitsPerComponent = 8
        page = pdf.add_blank_page(page_size=(612, 792))
        page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im=image))
        text = f"q 500 0 0 400 56 {100 + page_no} cm /Im Do Q\n".encode()
        page.Contents = pdf.make_stream(zlib.compress(text), Filter=pikepdf.Name.FlateDecode)
    pdf.docinfo["/Title"] = "A document for the decryption bench"
    pdf.save(out, object_stream_mode=pikepdf.ObjectStreamMode.disable,
             compress_streams=False)


class Differ(Exception):
    pass


def same(a, b, where, seen):
    if isinstance(a, pikepdf.Object) and a.is_indirect:
        key = (a.objgen, b.objgen if isinstance(b, pikepdf.Object) else None)
        if key in seen:
            return
        seen.add(key)
    if isinstance(a, pikepdf.Stream) != isinstance(b, pikepdf.Stream):
        raise Differ(f"{where}: a stream on one side only")
    if isinstance(a, pikepdf.Stream):
        if a.read_raw_bytes() != b.read_raw_bytes():
            raise Differ(f"{where}: stream data differ")
        a, b = a.stream_dict, b.stream_dict
    if isinstance(a, pikepdf.Dictionary):
        if not isinstance(b, pikepdf.Dictionary):
            raise Differ(f"{where}: a dictionary on one side only")
        keys = set(a.keys()) - {"/Length"}
        if keys != set(b.keys()) - {"/Length"}:
            raise Differ(f"{where}: keys {sorted(keys)} against {sorted(b.keys())}")
        for k in sorted(keys):
            same(a[k], b[k], f"{where}{k}", seen)
    elif isinstance(a, pikepdf.Array):
        if not isinstance(b, pikepdf.Array) or len(a) != len(b):
            raise Differ(f"{where}: arrays differ in length")
        for i, (x, y) in enumerate(zip(a, b)):
            same(x, y, f"{where}[{i}]", seen)
    elif type(a) is not type(b) or (a != b if not isinstance(a, pikepdf.String)
                                    else bytes(a) != bytes(b)):
        raise Differ(f"{where}: {a!r} against {b!r}")


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]))
        return 0
    with pikepdf.open(sys.argv[2]) as a, pikepdf.open(sys.argv[3]) as b:
        if a.is_encrypted or b.is_encrypted:
            print("one of them is still encrypted")
            return 1
        try:
            same(a.Root, b.Root, "/Root", set())
            same(a.trailer.get("/Info"), b.trailer.get("/Info"), "/Info", set())
        except Differ as d:
            print(d)
            return 1
    print("same content")
    return 0


if __name__ == "__main__":
    sys.exit(main())
