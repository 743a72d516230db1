#!/bin/sh
# Makes the PDF fixtures of the host's document-layer tests with independent producers:
# cairo (python3-cairo), qpdf and Ghostscript.  Run from anywhere; writes beside this script.
set -eu
cd "$(dirname "$0")"
PY=/usr/bin/python3

# cairo: three pages of text and lines.
$PY - <<'PYEOF'
import cairo
s = cairo.PDFSurface("cairo.pdf", 300, 200)
c = cairo.Context(s)
for page in range(3):
    c.select_font_face("Sans")
    c.set_font_size(18)
    c.move_to(20, 60)
    c.show_text("cairo page %d" % (page + 1))
    c.rectangle(20, 80, 100 + 20 * page, 40)
    c.stroke()
    c.show_page()
s.finish()
PYEOF

# qpdf: the same document with object streams and cross-reference streams, and linearized.
qpdf --object-streams=generate cairo.pdf qpdf-objstm.pdf
qpdf --linearize cairo.pdf qpdf-linear.pdf

# Ghostscript: a two-page PostScript program through pdfwrite.
cat > gs.ps <<'PSEOF'
%!PS
/Helvetica findfont 20 scalefont setfont
72 700 moveto (Ghostscript page one) show showpage
72 700 moveto (Ghostscript page two) show
newpath 72 600 moveto 300 600 lineto stroke showpage
PSEOF
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=gs.pdf gs.ps
rm -f gs.ps

# A copy of the cairo document whose cross-reference offsets are all wrong: 7 bytes of
# comment inserted after the header shift every object.
$PY - <<'PYEOF'
data = open("cairo.pdf", "rb").read()
eol = data.index(b"\n") + 1
open("shifted.pdf", "wb").write(data[:eol] + b"%shift\n" + data[eol:])
PYEOF

# A small FDF file.
printf '%%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [ << /T (name) /V (value) >> ] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%%%EOF\n' > small.fdf
