#!/usr/bin/python3
# Signed forms made without the system: each signature an incremental update written here,
# its value made by openssl cms over the byte range; then the variants of the validation table,
# each a copy of a signed form with bytes changed in place or with a further update appended.
# Run by make-sig-fixtures.sh, beside this script.
import hashlib
import os
import re
import subprocess
import tempfile

PLACEHOLDER = b"[0 2147483647 2147483647 2147483647]"
VALUE_BYTES = 8192


def last_object(data, num):
    found = list(re.finditer(rb"(?:^|\n)%d 0 obj\n(.*?)\nendobj" % num, data, re.S))
    return found[-1].group(1)


def start_xref(data):
    return int(re.findall(rb"startxref\s+(\d+)", data)[-1])


def append_update(data, objects, size):
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n"
    for num in sorted(objects):
        out += b"%d 1\n%010d 00000 n \n" % (num, offsets[num])
    out += b"trailer\n<< /Size %d /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size, start_xref(data), xref)
    return bytes(out), offsets


def with_entry(dictionary, entry):
    body = dictionary.rstrip()
    assert body.endswith(b">>")
    return body[:-2] + entry + b" >>"


def openssl_sign(tmp, data, attached):
    path = os.path.join(tmp, "in.bin")
    open(path, "wb").write(data)
    args = ["openssl", "cms", "-sign", "-binary", "-in", path, "-signer", "signer.pem",
            "-inkey", "signer.key.pem", "-outform", "DER", "-md", "sha256"]
    if attached:
        args.append("-nodetach")
    return subprocess.run(args, check=True, capture_output=True).stdout


def sign_field(data, field, subfilter, mdp=None):
    """Signs the field (an object number) of data: the signed file and the signature's number."""
    sig = int(re.search(rb"/Size (\d+)", data[data.rfind(b"trailer"):]).group(1))
    entries = (b"<< /Type /Sig /Filter /Test.Tarv /SubFilter /" + subfilter +
               b" /ByteRange " + PLACEHOLDER + b" /Contents <" + b"0" * (2 * VALUE_BYTES) +
               b"> /M (D:20240101120000Z) /Reason (made by openssl)")
    objects = {field: with_entry(last_object(data, field), b" /V %d 0 R" % sig)}
    if mdp:
        entries += (b" /Reference [ << /Type /SigRef /TransformMethod /DocMDP /TransformParams"
                    b" << /Type /TransformParams /P %d /V /1.2 >> >> ]" % mdp)
        objects[1] = with_entry(last_object(data, 1), b" /Perms << /DocMDP %d 0 R >>" % sig)
    objects[sig] = entries + b" >>"
    out, offsets = append_update(data, objects, sig + 1)
    out = bytearray(out)
    at = out.index(b"/Contents <", offsets[sig]) + len(b"/Contents ")
    end = out.index(b">", at) + 1
    range_at = out.index(PLACEHOLDER, offsets[sig])
    text = b"[0 %d %d %d" % (at, end, len(out) - end)
    out[range_at:range_at + len(PLACEHOLDER)] = text.ljust(len(PLACEHOLDER) - 1, b" ") + b"]"
    signed = bytes(out[:at] + out[end:])
    with tempfile.TemporaryDirectory() as tmp:
        if subfilter == b"orvq.pkcs7.sha1":
            value = openssl_sign(tmp, hashlib.sha1(signed).digest(), True)
        else:
            value = openssl_sign(tmp, signed, False)
    hexed = value.hex().encode().ljust(2 * VALUE_BYTES, b"0")
    out[at + 1:end - 1] = hexed
    return bytes(out), sig


def byte_range_at(data, sig):
    start = data.rindex(b"%d 0 obj" % sig)
    at = data.index(b"/ByteRange [", start) + len(b"/ByteRange ")
    return at, data.index(b"]", at) + 1


def replace_range(data, sig, values):
    at, end = byte_range_at(data, sig)
    text = ("[" + " ".join(values)).encode()
    assert len(text) < end - at
    return data[:at] + text.ljust(end - at - 1, b" ") + b"]" + data[end:]


def write(name, data):
    open(name, "wb").write(data)


form = open("form.pdf", "rb").read()
SIG1 = 2

kind2, sig = sign_field(form, SIG1, b"orvq.pkcs7.detached")
write("openssl-kind2.pdf", kind2)
kind3, _ = sign_field(form, SIG1, b"orvq.pkcs7.sha1")
write("openssl-kind3.pdf", kind3)

# Variants of the approval signature, changed in place.
at, end = byte_range_at(kind2, sig)
a, b, c = [int(x) for x in kind2[at + 1:end - 1].split()[1:]]
write("var-byte.pdf", kind2.replace(b"(a note)", b"(b note)", 1))
write("var-range-not-from-0.pdf", replace_range(kind2, sig, ["1", str(a - 1), str(b), str(c)]))
write("var-range-odd-gap.pdf", replace_range(kind2, sig, ["0", str(a), str(b + 1), str(c - 1)]))
write("var-range-negative.pdf", replace_range(kind2, sig, ["0", str(a), str(b), str(-c)]))
write("var-range-past-end.pdf", replace_range(kind2, sig, ["0", str(a), str(b), str(c + 10)]))
write("var-range-real.pdf", replace_range(kind2, sig, ["0", str(a), str(b), "%d.0" % c]))
write("var-range-five.pdf", replace_range(kind2, sig, ["0", str(a), str(b), str(c), "0"]))
write("var-range-indirect.pdf", replace_range(kind2, sig, ["0", str(a), str(b), "9 0 R"]))
ident = kind2.rindex(b"/ID [<") + len(b"/ID [")
ident_end = kind2.index(b">", ident) + 1
write("var-contents-moved.pdf",
      replace_range(kind2, sig, ["0", str(ident), str(ident_end), str(len(kind2) - ident_end)]))
write("var-contents-wrapped.pdf",
      replace_range(kind2, sig, ["0", str(a - 1), str(b + 1), str(c - 1)]))

# Certifications at each level, and what is changed after them.
changes = {
    "page": lambda d: {8: b"<< /Length 43 >>\nstream\nBT /F1 18 Tf 20 150 Td (Changed) Tj ET\n"
                          b"endstream"},
    "annot": lambda d: {7: last_object(d, 7).replace(b"(a note)", b"(another note)")},
    "form": lambda d: {4: last_object(d, 4).replace(b"(Alice)", b"(Bob)")},
    "dss": lambda d: {1: with_entry(last_object(d, 1), b" /DSS << /Certs [ ] >>")},
}
for level in (1, 2, 3):
    certified, sig = sign_field(form, SIG1, b"orvq.pkcs7.detached", mdp=level)
    write("cert-p%d.pdf" % level, certified)
    for name, change in changes.items():
        changed, _ = append_update(certified, change(certified), sig + 1)
        write("cert-p%d-%s.pdf" % (level, name), changed)
    if level == 2:
        shadow = last_object(certified, sig).replace(b"(made by openssl)", b"(shadowed)     ")
        shadowed, _ = append_update(certified, {sig: shadow}, sig + 1)
        write("cert-p2-shadow.pdf", shadowed)
        broken = certified + (b"%d 0 obj\n<< /Broken [ 1 2 \nxref\n%d 1\n0000000000 00000 n \n"
                              b"trailer\n<< /Size %d /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n"
                              % (sig + 1, sig + 1, sig + 2, start_xref(certified),
                                 len(certified) + 100000))
        write("cert-p2-broken.pdf", broken)
