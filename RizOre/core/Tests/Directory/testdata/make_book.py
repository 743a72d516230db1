#!/usr/bin/python3
"""Writes an address book "addressbook.tarvdata" of raw objects from a JSON description.

    make_book.py BOOK.json OUT.tarvdata

BOOK.json: {"entries": [...]} where each entry is
  {"type": 1, "id": N, "cert": "file.der", "trust": T, "usage": U, "viewable": B,
   "contact": ID, "policy": ["1.2.3.4"], "policyName": "text"}      (a certificate)
  {"type": 2, "id": N, "name": "text", "email": "text", "certs": [ID], "encrypt": ID}
  {"type": 3, "id": N, "name": "text", "members": [ID]}
and any entry may carry "viewable": B and "editable": B.  Absent keys are left out of the entry.  The file is the user data file "%QVKLINE-2.1" with
the book in the User dictionary.
"""
import json
import os
import sys


def text(value):
    if all(32 <= ord(c) < 127 for c in value):
        return "(" + value.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"
    return "<FEFF" + value.encode("utf-16-be").hex().upper() + ">"


def ids(values):
    return "[" + " ".join(str(int(v)) for v in values) + "]"


def entry(e, base):
    out = ["/ID %d" % e["id"], "/ABEType %d" % e["type"]]
    if e["type"] == 1:
        with open(os.path.join(base, e["cert"]), "rb") as f:
            out.append("/Cert <" + f.read().hex().upper() + ">")
        for key, name in (("trust", "Trust"), ("usage", "Usage"), ("contact", "Contact")):
            if key in e:
                out.append("/%s %d" % (name, e[key]))
        if "policy" in e:
            out.append("/PolicyOID [" + " ".join(text(p) for p in e["policy"]) + "]")
        if "policyName" in e:
            out.append("/PolicyUFName " + text(e["policyName"]))
    else:
        if "name" in e:
            out.append("/Name " + text(e["name"]))
        if e["type"] == 2:
            if "email" in e:
                out.append("/EMail " + text(e["email"]))
            if "certs" in e:
                out.append("/Certs " + ids(e["certs"]))
            if "encrypt" in e:
                out.append("/Encrypt %d" % e["encrypt"])
        elif "members" in e:
            out.append("/Members " + ids(e["members"]))
    for key, name in (("viewable", "Viewable"), ("editable", "Editable")):
        if key in e:
            out.append("/%s %s" % (name, "true" if e[key] else "false"))
    return "<< " + " ".join(out) + " >>"


def main():
    description_path, out_path = sys.argv[1], sys.argv[2]
    with open(description_path) as f:
        description = json.load(f)
    base = os.path.dirname(os.path.abspath(description_path))
    entries = description["entries"]
    next_id = max([e["id"] for e in entries] + [1000]) + 1
    book = "<< /Type /AddressBook /NextID %d /Entries [ %s ] >>" % (
        next_id, " ".join(entry(e, base) for e in entries))
    root = "<< /Qvk << /Type /Qvk /V 65537 /User << /Type /User /AddressBook %s >> >> >>" % book
    body = b"%QVKLINE-2.1\n%\xe2\xe3\xcf\xd3\n"
    offset = len(body)
    body += b"1 0 obj\n" + root.encode("latin-1") + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 2\n0000000000 65535 f \n%010d 00000 n \n" % offset
    body += b"trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
