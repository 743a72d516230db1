#!/usr/bin/python3
# Writes a one-page envelope template: a PDF form whose text fields stand on page 1.
#   envelope-template.py OUT [secure|hosted] [--owner-password PW] [--no-date]
# secure: the fields "envelope.sender", "envelope.recipient" (holding "to be filled") and
# "envelope.date"; hosted: "email", "date" and "document", and a second widget titled
# "document" (after the field's own) whose rectangle the envelope's link takes.
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

out = sys.argv[1]
kind = sys.argv[2] if len(sys.argv) > 2 and not sys.argv[2].startswith("--") else "secure"
owner = None
if "--owner-password" in sys.argv:
    owner = sys.argv[sys.argv.index("--owner-password") + 1]

pdf = pikepdf.new()
pdf.add_blank_page(page_size=(612, 792))
page = pdf.pages[0]
font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))

if kind == "secure":
    names = [("envelope.sender", ""), ("envelope.recipient", "to be filled")]
    if "--no-date" not in sys.argv:
        names.append(("envelope.date", ""))
else:
    names = [("email", ""), ("date", ""), ("document", "")]

fields = Array()
annots = Array()
y = 700
for name, value in names:
    field = pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String(name), V=String(value),
        Rect=Array([72, y, 400, y + 24]), F=4, DA=String("/Helv 12 Tf 0 g"), P=page.obj))
    fields.append(field)
    annots.append(field)
    y -= 60
if kind == "hosted":
    # A later annotation titled "document": a plain text annotation over the link's place.
    annots.append(pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Text, T=String("document"), Contents=String("here"),
        Rect=Array([100, 200, 300, 260]))))
page.obj.Annots = annots
pdf.Root.AcroForm = Dictionary(Fields=fields, DA=String("/Helv 12 Tf 0 g"),
                               DR=Dictionary(Font=Dictionary(Helv=font)))
pdf.docinfo["/Title"] = "Envelope template"
if owner:
    pdf.save(out, encryption=pikepdf.Encryption(owner=owner, user="", R=6,
                                               allow=pikepdf.Permissions(extract=False)))
else:
    pdf.save(out)
