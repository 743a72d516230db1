#!/usr/bin/python3
"""secret-find.py SECRET PATH...: exit 0 and name each file (and the form) when a file under
the paths holds SECRET in a form the host's stores can write it: as it is (UTF-8), as UTF-16LE
or UTF-16BE, the hex of each in either case, a "%XX"-escaped name, or Base64 at any
alignment.  Exit 1 when none does; 2 on a usage error."""
import base64
import os
import sys


def forms(secret: bytes):
    text = secret.decode("utf-8", "surrogateescape")
    out = {}
    for name, raw in (("plain", secret),
                      ("UTF-16BE", text.encode("utf-16-be", "surrogatepass")),
                      ("UTF-16LE", text.encode("utf-16-le", "surrogatepass"))):
        out[raw] = name
        out[raw.hex().upper().encode()] = name + " hex"
        out[raw.hex().encode()] = name + " hex"
    escaped = b"".join(bytes([c]) if 0x20 < c <= 0x7E and c != 0x25 else b"%%%02X" % c
                       for c in secret)
    out.setdefault(escaped, "%-escaped")
    # The characters of Base64(k filler bytes + secret) that only the secret decides.
    for k in range(3):
        enc = base64.b64encode(b"\0" * k + secret)
        core = enc[(8 * k + 5) // 6: 8 * (k + len(secret)) // 6]
        if len(core) >= 6:
            out.setdefault(core, "Base64")
    return out


def files(path):
    if not os.path.isdir(path):
        if os.path.exists(path):
            yield path  # a file, or a pipe such as <(printf %s "$out")
        return
    for top, _, names in os.walk(path):
        for n in names:
            p = os.path.join(top, n)
            if os.path.isfile(p) and not os.path.islink(p):
                yield p


def main():
    if len(sys.argv) < 3 or not sys.argv[1]:
        print(__doc__, file=sys.stderr)
        return 2
    secret = os.fsencode(sys.argv[1])
    wanted = forms(secret)
    found = False
    for path in sys.argv[2:]:
        for f in files(path):
            try:
                with open(f, "rb") as fh:
                    data = fh.read()
            except OSError:
                continue
            for form, name in wanted.items():
                if form in data:
                    print(f"{f}: {name}")
                    found = True
                    break
    return 0 if found else 1


sys.exit(main())
