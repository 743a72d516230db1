#!/usr/bin/python3
"""Fixtures and checks of the signing-dialog scenarios, with pikepdf.

usage: sign-dialog.py fixture OUT.pdf [key=value]...
         one page with one signature field "Sig1"; keys:
           rect=X1,Y1,X2,Y2    its widget's rectangle (default 0,0,0,0: invisible)
           reasons=A;B         /SV /Reasons        ff=N        /SV /Ff
           mdp=P               /SV /MDP /P         lockdoc=V   /SV /LockDocument (a name)
           filter=NAME         /SV /AppearanceFilter
           lock=all            the field's /Lock (/Action /All)
       sign-dialog.py fields SIGNED.pdf FIELD
         prints reason=, location=, contact=, lock=P (the field's /Lock /P, - for none),
         fieldmdp=1 when the signature references a FieldMDP transform, docmdp=P (- for none)
       sign-dialog.py svg PICTURE.svg
         prints one line per item shown: its id, "disabled" or "enabled", and its texts
"""
import sys
import xml.etree.ElementTree as ET

import pikepdf


def fixture(out, opts):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(612, 792))
    page = pdf.pages[0]
    rect = [float(x) for x in opts.get("rect", "0,0,0,0").split(",")]
    field = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget,
                               FT=pikepdf.Name.Sig, T=pikepdf.String("Sig1"), F=4,
                               Rect=rect, P=page.obj)
    sv = pikepdf.Dictionary(Type=pikepdf.Name.SV)
    if "reasons" in opts:
        sv.Reasons = pikepdf.Array([pikepdf.String(r) for r in opts["reasons"].split(";")])
    if "ff" in opts:
        sv.Ff = int(opts["ff"])
    if "mdp" in opts:
        sv.MDP = pikepdf.Dictionary(P=int(opts["mdp"]))
    if "lockdoc" in opts:
        sv.LockDocument = pikepdf.Name("/" + opts["lockdoc"])
    if "filter" in opts:
        sv.AppearanceFilter = pikepdf.String(opts["filter"])
    if len(sv.keys()) > 1:
        field.SV = pdf.make_indirect(sv)
    if opts.get("lock") == "all":
        field.Lock = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.SigFieldLock,
                                                          Action=pikepdf.Name.All))
    field = pdf.make_indirect(field)
    page.obj.Annots = pikepdf.Array([field])
    pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array([field]))
    pdf.save(out)


def fields(path, name):
    pdf = pikepdf.open(path)
    field = next(f for f in pdf.Root.AcroForm.Fields if str(f.get("/T", "")) == name)
    sig = field.V
    def text(key):
        return str(sig[key]).strip() if key in sig else ""
    print("reason=" + text("/Reason"))
    print("location=" + text("/Location"))
    print("contact=" + text("/ContactInfo"))
    lock = field.get("/Lock")
    print("lock=" + (str(int(lock.P)) if lock is not None and "/P" in lock else "-"))
    methods = [str(r.get("/TransformMethod")) for r in sig.get("/Reference", [])]
    print("fieldmdp=" + ("1" if "/FieldMDP" in methods else "0"))
    perms = pdf.Root.get("/Perms")
    docmdp = perms.get("/DocMDP") if perms is not None else None
    p = "-"
    if docmdp is not None:
        for r in docmdp.get("/Reference", []):
            if str(r.get("/TransformMethod")) == "/DocMDP":
                p = str(int(r.TransformParams.P))
    print("docmdp=" + p)


def svg(path):
    root = ET.parse(path).getroot()
    for g in root.iter("{http://www.w3.org/2000/svg}g"):
        item = g.get("data-id")
        if item is None or item == "0":
            continue
        texts = [t.text or "" for t in g.iter("{http://www.w3.org/2000/svg}text")]
        state = "disabled" if g.get("data-disabled") else "enabled"
        print(item.strip("'"), state, "|".join(texts))


def drawn(path, wanted):
    """What was drawn into one item, in order: erased areas with their colour, then icons and
    forms by name."""
    root = ET.parse(path).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    for g in root.iter(ns + "g"):
        if (g.get("data-id") or "").strip("'") != wanted:
            continue
        for d in g.iter(ns + "g"):
            if d.get("class") == "erased":
                print("erased " + d.get("data-colour", ""))
            elif d.get("class") == "icon":
                print(d.get("data-name", ""))
        return


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "fixture":
        fixture(sys.argv[2], dict(a.split("=", 1) for a in sys.argv[3:]))
    elif cmd == "fields":
        fields(sys.argv[2], sys.argv[3])
    elif cmd == "svg":
        svg(sys.argv[2])
    elif cmd == "drawn":
        drawn(sys.argv[2], sys.argv[3])
