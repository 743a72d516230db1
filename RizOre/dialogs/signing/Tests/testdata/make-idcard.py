#!/usr/bin/python3
"""Writes DefaultID.pdf: an identity-card template of one page with the text fields the card
fills from a certificate ("idcard.subject.cn", ...); "idcard.subject.ou" holds a text of its own.

usage: make-idcard.py OUT.pdf
"""
import sys

import pikepdf

NAMES = ["idcard.subject.cn", "idcard.subject.ou", "idcard.issuer.cn", "idcard.begins",
         "idcard.ends", "idcard.keybits", "idcard.keyusage"]

pdf = pikepdf.new()
pdf.add_blank_page(page_size=(300, 180))
page = pdf.pages[0]
fields = []
for i, name in enumerate(NAMES):
    field = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget,
                               FT=pikepdf.Name.Tx, T=pikepdf.String(name), F=4,
                               Rect=[10, 160 - 20 * i, 290, 175 - 20 * i], P=page.obj,
                               DA=pikepdf.String("/Helv 9 Tf 0 g"))
    if name == "idcard.subject.ou":
        field.V = pikepdf.String("Template Unit")
    fields.append(pdf.make_indirect(field))
page.obj.Annots = pikepdf.Array(fields)
pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array(fields))
pdf.save(sys.argv[1])
