#!/usr/bin/python3
# Makes secure-plain.pdf, the plain document of the encryption tests, with pikepdf: one page of
# text, an attached file and an XMP metadata stream, an information string.  Run from anywhere;
# writes beside this script.
import os
import pikepdf

here = os.path.dirname(os.path.abspath(__file__))
pdf = pikepdf.new()
font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                            BaseFont=pikepdf.Name.Helvetica))
content = b"BT /F1 18 Tf 40 120 Td (Sealed for two groups of recipients) Tj ET"
page = pikepdf.Dictionary(
    Type=pikepdf.Name.Page, MediaBox=[0, 0, 400, 200],
    Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
    Contents=pdf.make_stream(content))
pdf.pages.append(pikepdf.Page(page))
pdf.attachments["note.txt"] = pikepdf.AttachedFileSpec(pdf, b"attached note: seed stays inside\n",
                                                         mime_type="text/plain")
with pdf.open_metadata(set_pikepdf_as_editor=False) as meta:
    meta["dc:title"] = "Sealed fixture"
pdf.docinfo["/Title"] = "Sealed fixture"
pdf.save(os.path.join(here, "secure-plain.pdf"), object_stream_mode=pikepdf.ObjectStreamMode.disable,
         compress_streams=False, static_id=True)
