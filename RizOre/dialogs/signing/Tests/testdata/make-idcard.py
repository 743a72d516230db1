#!/usr/bin/python3
"""Writes DefaultID.pdf: an identity-card template of one page with the text fields the card
fills from a certificate ("idcard.subject.cn", ...); "idcard.subject.ou" holds a text of its own.
With --scripts the template also carries scripts of its own (an opening action, document-level
JavaScript, and keystroke, format and calculation actions of its fields), each of which would
write "script ran" into its field "note".

usage: make-idcard.py OUT.pdf [--scripts]
"""
import sys

import pikepdf

NAMES = ["idcard.subject.cn", "idcard.subject.ou", "idcard.issuer.cn", "idcard.begins",
         "idcard.ends", "idcard.keybits", "idcard.keyusage", "idcard.subject", "idcard.issuer"]

pdf = pikepdf.new()
pdf.add_blank_page(page_size=(300, 220))
page = pdf.pages[0]
fields = []
for i, name in enumerate(NAMES):
    field = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget,
                               FT=pikepdf.Name.Tx, T=pikepdf.String(name), F=4,
                               Rect=[10, 200 - 20 * i, 290, 215 - 20 * i], P=page.obj,
                               DA=pikepdf.String("/Helv 9 Tf 0 g"))
    if name == "idcard.subject.ou":
        field.V = pikepdf.String("Template Unit")
    fields.append(pdf.make_indirect(field))
page.obj.Annots = pikepdf.Array(fields)
pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array(fields))
if "--scripts" in sys.argv[2:]:
    RAN = 'this.getField("note").value = "script ran";'

    def js():
        return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Action,
                                                    S=pikepdf.Name.JavaScript,
                                                    JS=pikepdf.String(RAN)))
    note = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget, FT=pikepdf.Name.Tx,
        T=pikepdf.String("note"), F=4, Rect=[10, 2, 290, 14], P=page.obj,
        DA=pikepdf.String("/Helv 9 Tf 0 g")))
    fields.append(note)
    for field in fields:
        field.AA = pikepdf.Dictionary(K=js(), F=js(), C=js(), V=js())
    page.obj.Annots = pikepdf.Array(fields)
    pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array(fields),
                                           CO=pikepdf.Array(fields[:-1]))
    pdf.Root.OpenAction = js()
    pdf.Root.Names = pikepdf.Dictionary(JavaScript=pikepdf.Dictionary(
        Names=pikepdf.Array([pikepdf.String("card"), js()])))
pdf.save(sys.argv[1])
