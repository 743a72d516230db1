#!/usr/bin/python3
# Changes made after a signature for tarvix_sig_properties.sh, without the system, and what an
# independent comparison finds.
#   sigprop-changes.py change IN OUT KIND
#     one incremental update written here after the signatures (objects found with pikepdf):
#     fill (the field Name filled in), annot (a comment on page 1), page (a page added),
#     attach (an embedded file), openaction (a catalogue /OpenAction), damaged (an update whose
#     cross-reference section points outside the file).
#   sigprop-changes.py signed-end FILE FIELD
#     the end of the byte range of FIELD's signature.
#   sigprop-changes.py expect FILE FIELD STRINGS
#     the rows of the signature properties' modification list ("LEVEL<TAB>TEXT") for the
#     signature of FIELD: pikepdf compares the signed revision (the bytes up to the end of its
#     byte range) with the whole file, the texts come from the bundle's STRINGS table.
import io
import os
import sys

import pikepdf

here = os.path.dirname(os.path.abspath(__file__))
code = open(os.path.join(here, "certify-changes.py")).read()
helpers = {"__name__": "helpers", "__file__": os.path.join(here, "certify-changes.py")}
exec(compile(code[:code.index('if sys.argv[1] == "base"')], "certify-changes.py", "exec"), helpers)
append_update, stream, size_of = helpers["append_update"], helpers["stream"], helpers["size_of"]


def change(data, kind):
    with pikepdf.open(io.BytesIO(data), inherit_page_attributes=False) as pdf:
        root, tree = pdf.Root, pdf.Root.Pages
        new = size_of(data)
        if kind == "fill":
            f = helpers["field_named"](pdf, "Name")
            f.V = pikepdf.String("Bob")
            return append_update(data, {f.objgen[0]: f.unparse(resolved=True)})[0]
        if kind == "annot":
            page = tree.Kids[0]
            refs = b" ".join(b"%d 0 R" % a.objgen[0] for a in page.Annots)
            page.Annots = pikepdf.Name("/AnnotsHere")
            body = page.unparse(resolved=True).replace(b"/AnnotsHere", b"[" + refs + b" %d 0 R]" % new)
            return append_update(data, {
                page.objgen[0]: body,
                new: b"<< /Type /Annot /Subtype /Square /Rect [10 10 40 40] /Contents (added) >>",
            })[0]
        if kind == "page":
            kids = b" ".join(b"%d 0 R" % k.objgen[0] for k in tree.Kids)
            tree.Kids = pikepdf.Name("/KidsHere")
            tree.Count = int(tree.Count) + 1
            body = tree.unparse(resolved=True).replace(b"/KidsHere", b"[" + kids + b" %d 0 R]" % new)
            return append_update(data, {tree.objgen[0]: body,
                                        new: b"<< /Type /Page /Parent %d 0 R >>" % tree.objgen[0]})[0]
        if kind == "attach":
            root.Names = pikepdf.Name("/NamesHere")
            body = root.unparse(resolved=True).replace(
                b"/NamesHere", b"<< /EmbeddedFiles << /Names [(notes.txt) %d 0 R] >> >>" % new)
            return append_update(data, {
                root.objgen[0]: body,
                new: b"<< /Type /Filespec /F (notes.txt) /EF << /F %d 0 R >> >>" % (new + 1),
                new + 1: stream(b"attached later", b"/Type /EmbeddedFile"),
            })[0]
        if kind == "openaction":
            first = tree.Kids[0].objgen[0]
            root.OpenAction = pikepdf.Name("/ActionHere")
            body = root.unparse(resolved=True).replace(b"/ActionHere", b"[%d 0 R /Fit]" % first)
            return append_update(data, {root.objgen[0]: body})[0]
        if kind == "damaged":
            return data + b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
                new, root.objgen[0], len(data) * 4)
    raise SystemExit("no change " + kind)


def strings(path):
    table = {}
    for line in open(path, encoding="utf-8"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) == 3 and not line.startswith("#"):
            table[parts[1]] = parts[2].replace("\\s", " ")
    return table


def model(pdf):
    """Fields by /T (with the pages of their widgets), annotations by page, embedded files."""
    pages = {p.objgen: i for i, p in enumerate(pdf.pages)}
    fields = {}
    for f in pdf.Root.AcroForm.Fields:
        page = pages.get(f.P.objgen, -1) if "/P" in f else -1
        fields[str(f.T)] = (f.unparse(resolved=True), page, f.get("/V"))
    annots = []
    for p in pdf.pages:
        annots.append([str(a.Subtype) for a in p.get("/Annots", []) if a.Subtype != "/Widget"])
    files = {}
    names = pdf.Root.get("/Names", {}).get("/EmbeddedFiles", {}).get("/Names", [])
    for i in range(0, len(names), 2):
        files[str(names[i])] = names[i + 1].EF.F.read_raw_bytes()
    other = sorted(k for k in pdf.Root.keys()
                   if k not in ("/Pages", "/AcroForm", "/Names", "/DSS", "/Version", "/Type"))
    return fields, annots, files, {k: pdf.Root[k].unparse(resolved=True) for k in other}


def signed_end(data, field):
    """The end of the byte range of the field's signature."""
    with pikepdf.open(io.BytesIO(data)) as pdf:
        sig = next(f for f in pdf.Root.AcroForm.Fields if str(f.T) == field).V
        r = [int(x) for x in sig.ByteRange]
    return r[2] + r[3]


def expect(path, field, table_path):
    t = strings(table_path)
    data = open(path, "rb").read()
    end = signed_end(data, field)
    with pikepdf.open(io.BytesIO(data[:end])) as a, pikepdf.open(io.BytesIO(data)) as b:
        fa, aa, xa, oa = model(a)
        fb, ab, xb, ob = model(b)
        pages_a, pages_b = len(a.pages), len(b.pages)
    steps = []  # in the order the list is built; shown reversed

    def group(header, lines):
        steps.append([(0, t[header].replace("%d", str(len(lines))))] + [(1, l) for l in lines])

    def on_page(name, page):
        return t["IDS_TABBEDSIGPROP_MDP_FIELDONPAGE"].replace("%NAME%", name).replace(
            "%PAGENUM%", str(page + 1))
    kinds = {"added": [], "deleted": [], "changed": [], "filled": []}
    for name in sorted(set(fa) | set(fb)):
        if name not in fa:
            kinds["added"].append(on_page(name, fb[name][1]))
        elif name not in fb:
            kinds["deleted"].append(on_page(name, fa[name][1]))
        elif fa[name][2] != fb[name][2]:
            kinds["filled"].append(on_page(name, fb[name][1]))
    for key, header in (("changed", "FIELDSMODIFIED"), ("added", "FIELDSADDED"),
                        ("deleted", "FIELDSDELETED"), ("filled", "FIELDSFILLEDIN")):
        if kinds[key]:
            group("IDS_TABBEDSIGPROP_MDP_" + header, kinds[key])
    added = []
    for i in range(min(pages_a, pages_b)):
        for sub in ab[i][len(aa[i]):]:
            added.append(t["IDS_TABBEDSIGPROP_MDP_ANNOTONPAGE"].replace("%TYPE%", sub[1:]).replace(
                "%PAGENUM%", str(i + 1)))
    if added:
        group("IDS_TABBEDSIGPROP_MDP_ANNOTSADDED", added)
    if pages_b > pages_a:
        steps.append([(0, t["IDS_TABBEDSIGPROP_MDP_PAGESADDED"].replace("%d", str(pages_b - pages_a)))])
    files = [t["IDS_TABBEDSIGPROP_MDP_ADDEDFILEATTACH"].replace("%s", n) for n in xb if n not in xa]
    if files:
        group("IDS_TABBEDSIGPROP_MDP_FILEATTACHSUMMARY", files)
    other = len(set(oa.items()) ^ set(ob.items())) and len(
        [k for k in set(oa) | set(ob) if oa.get(k) != ob.get(k)])
    if other:
        steps.append([(0, t["IDS_TABBEDSIGPROP_MDP_MISCCHANGES"].replace("%d", str(other)))])
    if not steps:
        steps.append([(0, t["IDS_TABBEDSIGPROP_MDP_NOCHANGES"])])
    for rows in reversed(steps):
        for level, text in rows:
            print("%d\t%s" % (level, text))


if sys.argv[1] == "change":
    open(sys.argv[3], "wb").write(change(open(sys.argv[2], "rb").read(), sys.argv[4]))
elif sys.argv[1] == "signed-end":
    print(signed_end(open(sys.argv[2], "rb").read(), sys.argv[3]))
elif sys.argv[1] == "expect":
    expect(sys.argv[2], sys.argv[3], sys.argv[4])
else:
    raise SystemExit("usage: sigprop-changes.py change|signed-end|expect ...")
