#!/usr/bin/env python3
"""Writes the plug-in's string table (the names by string number) from the bundle's
Resources/strings.txt, its one source: StringTableSize.h holds the table's size,
StringTableNames.inc its rows, one per number, an empty name where a number has no string, and
StringTableByName.inc the numbers that have a name, in the byte order of their names.
A line the host would leave out fails the build instead.

Usage: string_table.py STRINGS_TXT OUTPUT_FOLDER
"""
import os
import re
import sys

NAME = re.compile(r"IDS_[A-Za-z0-9_]+\Z")
ESCAPE = re.compile(r"\\(.|\Z)")


def read(path):
    names = {}
    seen = set()
    with open(path, encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            line = line.rstrip("\n").rstrip("\r")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t", 2)
            where = f"{path}:{line_no}: "
            if len(fields) < 3:
                sys.exit(where + "fewer than three fields")
            number, name, text = fields
            if not re.fullmatch(r"[0-9]{1,5}", number) or int(number) > 32767:
                sys.exit(where + "bad number")
            if not NAME.match(name):
                sys.exit(where + "bad name")
            if any(m.group(1) not in "nrts\\" or not m.group(1) for m in ESCAPE.finditer(text)):
                sys.exit(where + "bad escape in text")
            if int(number) in names:
                sys.exit(where + "number used twice")
            if name in seen:
                sys.exit(where + "name used twice")
            names[int(number)] = name
            seen.add(name)
    if not names:
        sys.exit(f"{path}: no strings")
    return names


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    source, folder = sys.argv[1], sys.argv[2]
    names = read(source)
    size = max(names) + 1
    cells = [f'"{names.get(n, "")}",' for n in range(size)]
    width = max(len(c) for c in cells)
    rows = "".join(f"    {c:<{width}} // {n}\n" for n, c in enumerate(cells))
    os.makedirs(folder, exist_ok=True)
    banner = "// Written by cmake/string_table.py from bundle/Resources/strings.txt: edit that file.\n"
    write_if_changed(os.path.join(folder, "StringTableNames.inc"), banner + rows)
    by_name = sorted(names, key=lambda n: names[n].encode())
    write_if_changed(os.path.join(folder, "StringTableByName.inc"),
                     banner + "".join(f"    {n}, // {names[n]}\n" for n in by_name))
    write_if_changed(os.path.join(folder, "StringTableSize.h"),
                     banner + "#pragma once\n#include <cstdint>\n\n"
                     f"constexpr uint32_t kStringTableSize = {size};\n")


if __name__ == "__main__":
    main()
