"""Damaged signatures for tarvix_verify_robust.sh, and the runs of tarvix verify over them.

  verify-robust.py ft-flips SIGNED TWO DIR      TWO with one byte of its last revision changed,
                                               every byte of the second field's "/FT /Sig" in
                                               several ways and a spread of the revision's others
  verify-robust.py malform TWO OUT             the second signature dictionary made unreadable
  verify-robust.py truncate IN OUT             IN cut inside its last /Contents
  verify-robust.py mutate SIGNED DIR N SEED    N files with the signature dictionary and its field
                                               mutated (bytes, tokens, /ByteRange, /Contents,
                                               references), reproducibly from SEED
  verify-robust.py run MODE TARVIX ROOT FILE...
                                               tarvix verify over the files, 8 at a time, each in
                                               a profile of its own with ROOT trusted; MODE ft: both
                                               signatures have a line, the second not valid,
                                               exit 1;
                                               MODE fuzz: no valid line, at least one line, exit 1
                                               to 3.  In both: no crash, no sanitizer report, no
                                               run past its time limit.
Writes the failures, one a line, and exits 1 when there are any.
"""
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

from asn1crypto import cms as cms_module

LINE = re.compile(rb"^[^\n]+: ((valid|invalid|signer not verified|unknown)\. |unknown \()")
SANITIZER = re.compile(rb"AddressSanitizer|LeakSanitizer|runtime error:|UndefinedBehavior")


def objects(data, start=0):
    """(number, start, end) of each "N 0 obj ... endobj" from start on."""
    for m in re.finditer(rb"(\d+) 0 obj", data[start:]):
        s = start + m.start()
        e = data.find(b"endobj", s)
        yield int(m.group(1)), s, (len(data) if e < 0 else e + 6)


def contents_span(data, sig_start):
    """Where the hex digits of the /Contents after sig_start are, and how many hold the CMS."""
    a = data.index(b"/Contents <", sig_start) + len(b"/Contents <")
    b = data.index(b">", a)
    der = bytes.fromhex(data[a:a + 8].decode())
    n = der[1] & 0x7F
    length = der[1] if der[1] < 0x80 else int.from_bytes(bytes.fromhex(data[a + 4:a + 4 + 2 * n].decode()), "big")
    return a, b, 2 * (2 + (n if der[1] >= 0x80 else 0) + length)


def other_certificates(data, a, cms):
    """The hex digits of the CMS value's certificates after the first, as (start, end) spans."""
    der = bytes.fromhex(data[a:a + cms].decode())
    certs = cms_module.ContentInfo.load(der)["content"]["certificates"]
    spans = []
    for c in list(certs)[1:]:
        at = der.find(c.dump())
        spans.append((a + 2 * at, a + 2 * (at + len(c.dump()))))
    return spans


def last_signature(data):
    """(field start, field end, dictionary start, dictionary end) of the last signature."""
    sig = [o for o in objects(data) if b"/ByteRange" in data[o[1]:o[2]]][-1]
    v = re.compile(rb"/V %d 0 R" % sig[0])
    field = [o for o in objects(data) if v.search(data[o[1]:o[2]])][-1]
    return field[1], field[2], sig[1], sig[2]


def ft_flips(signed, two, out):
    first = open(signed, "rb").read()
    data = open(two, "rb").read()
    fs, fe, ss, se = last_signature(data)
    ft = data.index(b"/FT /Sig", fs)
    a, b, _ = contents_span(data, ss)
    cases = []
    for pos in range(ft, ft + len(b"/FT /Sig")):
        for new in {data[pos] ^ 0x01, data[pos] ^ 0x20, ord(" "), ord("("), ord("0")} - {data[pos]}:
            cases.append((pos, new))
    cases += [(pos, data[pos] ^ 0x01) for pos in range(len(first), len(data), 7) if not a <= pos < b]
    for i, (pos, new) in enumerate(cases):
        with open(os.path.join(out, "ft-%04d-at-%d.pdf" % (i, pos)), "wb") as f:
            f.write(data[:pos] + bytes([new]) + data[pos + 1:])


def malform(two, out):
    data = open(two, "rb").read()
    _, _, ss, _ = last_signature(data)
    br = data.index(b"/ByteRange [", ss)
    open(out, "wb").write(data[:br] + b"/ByteRange <" + data[br + 12:])


def truncate(src, out):
    data = open(src, "rb").read()
    a = data.rindex(b"/Contents <") + len(b"/Contents <")
    open(out, "wb").write(data[:a + 300])


TOKENS = [b"<<", b">>", b"[", b"]", b"(", b")", b"/", b" 0 R", b"endobj", b"obj", b"stream",
          b"/Type /Sig", b"/ByteRange", b"/Contents", b"99 0 R", b"-1", b"4294967296", b"\x00", b"%"]


def mutate_once(rng, data):
    fs, fe, ss, se = last_signature(data)
    a, b, cms = contents_span(data, ss)
    region = rng.choice([(fs, fe), (ss, se), (ss, a), (b, se)])
    pos = rng.randrange(region[0], region[1])
    op = rng.randrange(9)
    if a <= pos < b and op in (0, 1):
        # A hex digit of the CMS element changed to another.  The zero padding after it is left
        # alone (a change there keeps the value), and so are the certificates other than the
        # signer's, which only offer issuers (the run trusts the root itself).
        pos = rng.choice([p for p in range(a, a + cms) if not any(s <= p < e for s, e in other_certificates(data, a, cms))])
        digits = b"0123456789ABCDEF".replace(data[pos:pos + 1].upper(), b"")
        return data[:pos] + bytes([rng.choice(digits)]) + data[pos + 1:], "hex digit at %d" % pos
    if op == 0:
        return data[:pos] + bytes([data[pos] ^ rng.randrange(1, 256)]) + data[pos + 1:], "flip at %d" % pos
    if op == 1:
        return data[:pos] + bytes([rng.randrange(256)]) + data[pos:], "byte inserted at %d" % pos
    if op == 2:
        n = rng.randrange(1, 9)
        return data[:pos] + data[pos + n:], "%d bytes deleted at %d" % (n, pos)
    if op == 3:
        return data[:pos] + rng.choice(TOKENS) + data[pos:], "token inserted at %d" % pos
    if op == 4:
        tokens = list(re.finditer(rb"/[A-Za-z]+|\d+|<<|>>|\[|\]", data[region[0]:region[1]]))
        t = rng.choice(tokens)
        s, e = region[0] + t.start(), region[0] + t.end()
        if rng.random() < 0.5:
            return data[:s] + data[e:], "token deleted at %d" % s
        return data[:s] + data[s:e] * 2 + data[e:], "token doubled at %d" % s
    if op == 5:
        m = re.search(rb"/ByteRange \[([^\]]*)\]", data[ss:se])
        nums = list(re.finditer(rb"-?\d+", m.group(1)))
        t = rng.choice(nums)
        s, e = ss + m.start(1) + t.start(), ss + m.start(1) + t.end()
        new = rng.choice([b"0", b"-1", b"1", b"99999999999", str(int(t.group()) + rng.choice([-1, 1, 100])).encode()])
        return data[:s] + new + data[e:], "/ByteRange number at %d" % s
    if op == 6:
        return data[:rng.randrange(a, b)], "cut inside /Contents"
    if op == 7:
        refs = list(re.finditer(rb"(\d+) (\d+) R", data[fs:fe])) + list(re.finditer(rb"(\d+) (\d+) R", data[ss:se]))
        if not refs:
            return data[:pos] + data[pos + 1:], "byte deleted at %d" % pos
        t = rng.choice(refs)
        base = fs if data[fs + t.start():fs + t.end()] == t.group() else ss
        s, e = base + t.start(), base + t.end()
        new = rng.choice([b"%d 0 R" % rng.randrange(1, 12), b"%s 1 R" % t.group(1), b"0 0 R", b"12345 0 R", b"null"])
        return data[:s] + new + data[e:], "reference at %d" % s
    # /Contents closed early, the rest of its room blanked: the offsets stay.
    cut = rng.randrange(a, b)
    return data[:cut] + b">" + b" " * (b - cut) + data[b + 1:], "/Contents closed at %d" % cut


def mutate(signed, out, count, seed):
    rng = random.Random(seed)
    base = open(signed, "rb").read()
    for i in range(count):
        data, what = base, []
        for _ in range(rng.choice([1, 1, 2, 3])):
            try:
                data, w = mutate_once(rng, data)
            except (ValueError, IndexError, AttributeError):
                break  # an earlier mutation took what the next one needs
            what.append(w)
        if data == base:
            data, what = base[:-1] + b"!", ["last byte changed"]
        name = "m%03d-%s.pdf" % (i, re.sub(r"[^a-z0-9]+", "-", ", ".join(what))[:60])
        open(os.path.join(out, name), "wb").write(data)


def run_one(tarvix, root, path, mode):
    home = tempfile.mkdtemp(prefix="home-", dir=os.path.dirname(path))
    env = dict(os.environ, TARVIX_HOME=home)
    try:
        p = subprocess.run([tarvix, "verify", path, "--trust", root], env=env, capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        return "%s: no answer in 300 s" % path
    name, out, err = os.path.basename(path), p.stdout, p.stderr
    lines = out.splitlines()
    if p.returncode < 0 or p.returncode > 3:
        return "%s: exit %d: %s" % (name, p.returncode, err[-2000:])
    if SANITIZER.search(err):
        return "%s: sanitizer: %s" % (name, err[-3000:])
    if any(not LINE.match(l) for l in lines):
        return "%s: a line that is no signature's: %r" % (name, out)
    if mode == "fuzz":
        if not lines or p.returncode == 0 or any(b": valid. " in l for l in lines):
            return "%s: exit %d: %r %r" % (name, p.returncode, out, err)
    else:
        if p.returncode != 1 or len(lines) < 2 or sum(b": valid. " in l for l in lines) > 1:
            return "%s: exit %d: %r %r" % (name, p.returncode, out, err)
    return None


def run(mode, tarvix, root, files):
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        failures = [f for f in pool.map(lambda p: run_one(tarvix, root, p, mode), files) if f]
    for f in failures:
        print(f)
    print("%s: %d runs, %d failed" % (mode, len(files), len(failures)))
    return 1 if failures else 0


def main(argv):
    cmd = argv[1]
    if cmd == "ft-flips":
        ft_flips(argv[2], argv[3], argv[4])
    elif cmd == "malform":
        malform(argv[2], argv[3])
    elif cmd == "truncate":
        truncate(argv[2], argv[3])
    elif cmd == "mutate":
        mutate(argv[2], argv[3], int(argv[4]), int(argv[5]))
    elif cmd == "run":
        return run(argv[2], argv[3], argv[4], argv[5:])
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
