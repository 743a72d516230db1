#!/usr/bin/python3
"""The plug-in's seams and who installs them.

usage: seams.py SOURCE_ROOT [--list]

A seam is a free function Set...(...) declared in a header of the plug-in's folders whose one
parameter is something to call (a procedure, a record of procedures, an interface, a
std::function), or one of whose parameters is a procedure.  Each must be installed by the product (a call outside tests/ and Tests/
folders, other than its own declaration and definition); a seam the product leaves empty on
purpose is named in seams-left-empty.txt with its reason (a reason starting "GAP:" names a
seam still to be wired, printed on every run).  Exit 1 naming every seam whose
only installers are tests, every entry of the list without a reason, and every listed seam
that the product installs after all or that no longer exists.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1])
FOLDERS = ["Common", "src", "dialogs", "RizOre", "QvkHandler", "SecPolicy", "hosted-services",
           "osutil", "bundle"]
KINDS = (r"Proc|Procs|Services|Service|Viewer|Refresh|Importer|Import|Source|Provider|Factory|Hook|"
         r"Runner|Presenter|Chooser|Maker|Search|Export|Reader|Lookup|Accessor|Opener|Writer|"
         r"Adder|Filler|Keeper|Post|Steps|Route|Store|Dialogs|Dialog|Wizard|Editor|Queries|"
         r"Access|Clock|Display|Driver|Callbacks|Callback|Prompt|Report|Builder|Forms|States|"
         r"Prefs|Protector|Handler|Files|Log|Recipients|Server")
DECL = re.compile(r"^(?:[A-Za-z_][\w:<>,*& ]*[\s*&])?(Set[A-Z]\w*)\s*\(([^)]*)\)\s*;", re.M)
PROC = re.compile(r"std::function|\w*Procs?\b")
PARAM = re.compile(r"std::function|\bI(?!ConstMem\b)[A-Z]\w*\s*[*&]|\w*(?:%s)\b" % KINDS)


def files(exts):
    for folder in FOLDERS:
        for top, dirs, names in os.walk(os.path.join(ROOT, folder)):
            dirs[:] = [d for d in dirs if d not in ("testdata",)]
            for n in names:
                if n.endswith(exts):
                    yield os.path.join(top, n)


def is_test(path):
    rel = os.path.relpath(path, ROOT).split(os.sep)
    return "Tests" in rel or "tests" in rel


def seams():
    found = {}
    for path in files((".h",)):
        if is_test(path):
            continue
        text = open(path, encoding="utf-8", errors="replace").read()
        for m in DECL.finditer(text):
            name, params = m.group(1), m.group(2)
            parts = [q for q in params.split(",") if q.strip()]
            # One thing to call, or a procedure beside what it is for (a slot, a kind).
            if (len(parts) == 1 and PARAM.search(parts[0])) or any(
                    PROC.search(q) for q in parts):
                found.setdefault(name, os.path.relpath(path, ROOT))
    return found


def installers(names):
    calls = {n: [] for n in names}
    pattern = re.compile(r"\b(%s)\s*\(" % "|".join(map(re.escape, names)))
    decl = re.compile(r"[\w>*&]\s+(?:\w+::)*$")
    for path in files((".cpp", ".h", ".cc")):
        if is_test(path):
            continue
        for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
            code = line.split("//", 1)[0]
            for m in pattern.finditer(code):
                before = code[:m.start()]
                # A declaration or definition names a type just before; `return Set...(` calls.
                if decl.search(before) and not before.rstrip().endswith("return"):
                    continue
                calls[m.group(1)].append("%s:%d" % (os.path.relpath(path, ROOT), number))
    return calls


def left_empty():
    listed = {}
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seams-left-empty.txt")
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        name, _, reason = line.partition("\t")
        listed[name.strip()] = reason.strip()
    return listed


def main():
    found = seams()
    calls = installers(sorted(found))
    listed = left_empty()
    problems = []
    if "--list" in sys.argv:
        for name in sorted(found):
            print("%s\t%s\t%s" % (name, found[name], " ".join(calls[name]) or "-"))
    for name in sorted(found):
        if calls[name]:
            if name in listed:
                problems.append("%s is installed by the product (%s) but listed as left empty"
                                % (name, calls[name][0]))
        elif name not in listed:
            problems.append("%s (%s) is installed only by tests" % (name, found[name]))
    for name, reason in sorted(listed.items()):
        if not reason:
            problems.append("%s is listed as left empty without a reason" % name)
        if name not in found:
            problems.append("%s is listed as left empty but is no seam" % name)
    for name, reason in sorted(listed.items()):
        if reason.startswith("GAP:"):
            print("gap: %s: %s" % (name, reason[4:].strip()))
    for p in problems:
        print("FAIL: " + p)
    if not problems:
        gaps = sum(1 for r in listed.values() if r.startswith("GAP:"))
        print("ok: %d seams, %d installed by the product, %d left empty on purpose, %d gaps"
              % (len(found), len(found) - len(listed), len(listed) - gaps, gaps))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
