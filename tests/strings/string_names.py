#!/usr/bin/env python3
"""Every string-table name the product's sources look up is a name of the bundle's table.

A lookup by a name the table lacks finds nothing and the caller falls back to a text of its
own (or to none), so a misspelt name never shows the table's text.  A literal counts as a
whole name when it stands alone as an argument or element; literals that are joined with
something else (a prefix, a macro paste) are left out.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1])
SKIP = {"build", "Tests", "tests", "bench", ".git"}
NAME = re.compile(r'"(IDS_\w+)"\s*(?=[),;}\]]|$)', re.MULTILINE)


def table_names(path):
    names = set()
    for line in path.read_bytes().decode("utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        fields = line.split("\t")
        if len(fields) >= 2:
            names.add(fields[1])
    return names


def sources(root):
    for path in root.rglob("*"):
        if path.suffix not in {".cpp", ".h", ".inc"} or not path.is_file():
            continue
        if SKIP.intersection(path.relative_to(root).parts):
            continue
        yield path


def main():
    names = table_names(ROOT / "bundle/Resources/strings.txt")
    missing = []
    for path in sources(ROOT):
        text = path.read_text(encoding="utf-8", errors="replace")
        for m in NAME.finditer(text):
            if m.group(1) not in names:
                line = text.count("\n", 0, m.start()) + 1
                missing.append(f"{path.relative_to(ROOT)}:{line}: {m.group(1)}")
    for entry in missing:
        print(f"not in bundle/Resources/strings.txt: {entry}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
