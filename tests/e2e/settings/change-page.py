# An incremental update of a PDF file that replaces its first page's content: IN OUT.
import io, re, sys
import pikepdf
data = open(sys.argv[1], "rb").read()
with pikepdf.open(io.BytesIO(data)) as pdf:
    page = pdf.pages[0].obj
    num = page.objgen[0]
    page.Contents = pikepdf.Name("/ContentsHere")
    body = page.unparse(resolved=True)
    size = int(pdf.trailer.Size)
    root = pdf.trailer.Root.objgen[0]
prev = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
stream = b"BT /F1 12 Tf 5 50 Td (Changed text) Tj ET"
out = data if data.endswith(b"\n") else data + b"\n"
off1 = len(out)
out += b"%d 0 obj\n<< /Length %d >>\nstream\n" % (size, len(stream)) + stream + b"\nendstream\nendobj\n"
off2 = len(out)
out += b"%d 0 obj\n" % num + body.replace(b"/ContentsHere", b"%d 0 R" % size) + b"\nendobj\n"
x = len(out)
out += b"xref\n%d 1\n%010d 00000 n \n%d 1\n%010d 00000 n \n" % (num, off2, size, off1)
out += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size + 1, root, prev, x)
open(sys.argv[2], "wb").write(out)
