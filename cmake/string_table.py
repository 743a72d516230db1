#!/usr/bin/env python3
"""Writes the plug-in's string table (the names by string number) from the bundle's
Resources/strings.txt, its one source: StringTableSize.h holds the table's size,
StringTableNames.inc its rows, one per number, an empty name where a number has no string, and
StringTableByName.inc the numbers that have a name, in the byte order of their names.
With --index, writes instead the table's index that the host reads beside it (its form is
described in host/os/StringIndex.h, whose lookups it must match byte for byte).
A line the host would leave out fails the build instead.

Usage: string_table.py STRINGS_TXT OUTPUT_FOLDER
       string_table.py --index STRINGS_TXT INDEX_FILE
"""
import os
import re
import struct
import sys

NAME = re.compile(rb"IDS_[A-Za-z0-9_]+\Z")
ESCAPE = re.compile(rb"\\(.|\Z)", re.DOTALL)
MASK = (1 << 64) - 1
MUL = 0x9E3779B97F4A7C15
NONE = 0xFFFF


def digest(data):
    """The index's digest (StringDigest in host/os/StringIndex.cpp)."""
    h = 0x5453545249445831 ^ (len(data) * MUL & MASK)
    for i in range(0, len(data), 8):
        x = (h ^ int.from_bytes(data[i:i + 8], "little")) * MUL & MASK
        h = (x << 29 | x >> 35) & MASK
    h ^= h >> 32
    h = h * 0xD6E8FEB86659FD93 & MASK
    return h ^ h >> 32


def read(path):
    """The table's content and its entries (number, name, name offset, text end), as the host
    reads them: lines end at a line feed, one carriage return before it is dropped."""
    with open(path, "rb") as f:
        content = f.read()
    entries = []
    numbers = set()
    seen = set()
    at = 0
    line_no = 0
    while at < len(content):
        end = content.find(b"\n", at)
        if end < 0:
            end = len(content)
        start, at = at, end + 1
        line_no += 1
        if end > start and content[end - 1] == 0x0D:
            end -= 1
        line = content[start:end]
        if not line or line.startswith(b"#"):
            continue
        fields = line.split(b"\t", 2)
        where = f"{path}:{line_no}: "
        if len(fields) < 3:
            sys.exit(where + "fewer than three fields")
        number, name, text = fields
        if not re.fullmatch(rb"[0-9]{1,5}", number) or int(number) > 32767:
            sys.exit(where + "bad number")
        if not NAME.match(name) or len(name) > 0xFFFF:
            sys.exit(where + "bad name")
        if any(m.group(1) == b"" or m.group(1) not in b"nrts\\" for m in ESCAPE.finditer(text)):
            sys.exit(where + "bad escape in text")
        if end > 0xFFFFFFFF:
            sys.exit(where + "past the first 4 GiB of the table")
        if int(number) in numbers:
            sys.exit(where + "number used twice")
        if name in seen:
            sys.exit(where + "name used twice")
        name_at = start + len(fields[0]) + 1
        entries.append((int(number), name.decode("ascii"), name_at, end))
        numbers.add(int(number))
        seen.add(name)
    if not entries:
        sys.exit(f"{path}: no strings")
    return content, entries


def index_form(content, entries):
    """The bytes of the table's index, as the host builds them (StringIndexWriter)."""
    slots = 1 << (2 * min(content.count(b"\n") + 1, 32768) - 1).bit_length()
    by_name = [NONE] * slots
    by_number = [NONE] * (max(e[0] for e in entries) + 1)
    records = b""
    for i, (number, name, name_at, text_end) in enumerate(entries):
        slot = digest(name.encode()) & (slots - 1)
        while by_name[slot] != NONE:
            slot = (slot + 1) & (slots - 1)
        by_name[slot] = i
        by_number[number] = i
        records += struct.pack("<IIHh", name_at, text_end, len(name), number)
    out = (b"TVSTRIDX" + struct.pack("<IIIIQQ", 1, len(entries), len(by_number), slots,
                                     len(content), digest(content)) + records +
           struct.pack(f"<{len(by_number)}H", *by_number) + struct.pack(f"<{slots}H", *by_name))
    return out + struct.pack("<Q", digest(out))


def write_if_changed(path, content):
    data = content if isinstance(content, bytes) else content.encode()
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    # Through a temporary file, so that a reader never sees half a file.
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main():
    if sys.argv[1] == "--index":
        content, entries = read(sys.argv[2])
        write_if_changed(sys.argv[3], index_form(content, entries))
        return
    source, folder = sys.argv[1], sys.argv[2]
    names = {number: name for number, name, _, _ in read(source)[1]}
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
