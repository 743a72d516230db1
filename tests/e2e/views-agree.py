"""The viewer's views of a signature against tarvix verify, for tarvix_views_agree.sh.

  views-agree.py TARVIX STRINGS WORK FILE[:TRUST,TRUST...]...

For each file (trusting the certificates named after ":" for the run, offline) tarvix verify
runs once, and for each signature it validates, tarvix open runs a script on the same file:
the validation alert (its note), the signature panel (signature-details: the validity and the
modification state of the field's signature information) and the signature properties (the
header, the Document tab's summary line and its comparison line).  Each view's status class
(valid, invalid, neither) and modification class (unchanged, allowed, forbidden) must be the
one verify gives: its "validity N" and its change sentence ("not allowed", "Changed since it was signed:",
"Unchanged since it was signed.").  The modification class is compared only where the signed bytes are intact
("digest 7"): when they are not, no comparison of revisions speaks for the signature.
Each run has a profile of its own.  Writes the disagreements, one a line, and exits 1 when
there are any.
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

tarvix, strings_path, work = sys.argv[1:4]
files = sys.argv[4:]

STRINGS = {}
for line in open(strings_path, encoding="utf-8"):
    p = line.rstrip("\n").split("\t")
    if len(p) == 3:
        STRINGS[p[1]] = p[2].replace("\\s", " ")


def template(name):
    """A pattern matching the string's text with any value for its tokens."""
    parts = re.split(r"%s[A-Z]+%", STRINGS[name])
    return ".*".join(re.escape(x) for x in parts)


# The header of the properties and the alert's first sentence: the status class.
TITLES = [(template("IDS_SigValIconPropTitle" + k), c) for k, c in [
    ("Valid", "valid"), ("AuthValid", "valid"), ("Invalid", "invalid"), ("AuthInvalid", "invalid"),
    ("Unknown", "neither"), ("AuthUnknown", "neither"), ("Blank", "neither")]]
# The Document tab's comparison line: the modification class.
COMPARISON = {STRINGS["IDS_TABBEDSIGPROP_DOCMOD_OBJ_" + k]: c for k, c in [
    ("NOCHANGES", "unchanged"), ("VALIDCHANGES", "allowed"), ("CHANGES", "allowed"),
    ("INVALID", "forbidden"), ("UNKNOWN", "unknown")]}


def status_of_validity(v):
    return {4: "valid", 2: "invalid"}.get(v, "neither")


def status_of_title(text):
    for pattern, cls in TITLES:
        if re.match(pattern + "$", text, re.S):
            return cls
    return "unread: " + text


def status_of_note(text):
    """The note's first sentence, before its line break or "- "."""
    return status_of_title(re.split(r"[\r\n]|- ", text, maxsplit=1)[0])


def class_of_mod_state(m):
    """The Document tab's categories of the modification state."""
    if m == 6:
        return "forbidden"
    if 7 <= m <= 10 or m in (19, 20):
        return "unchanged"
    if 11 <= m <= 18:
        return "allowed"
    return "unknown"


def class_of_line(line):
    if "not allowed" in line:
        return "forbidden"
    if "Changed since it was signed:" in line:
        return "allowed"
    if "Unchanged since it was signed." in line:
        return "unchanged"
    return "unread"


SCRIPT = """validate "{f}"
dialog "rtkValidateAlert" always
  dump 'Note' "{d}/note.txt"
  press 'Okay'
signature-details "{f}"
properties "{f}"
dialog "rtkMultiPanelDlg"
  dump 's1Su' "{d}/header.txt"
  tab 'Tabs' #1
  dump 's3Su' "{d}/summary.txt"
{comparison}  press 2
"""
# The comparison line, which the tab hides when the signed bytes are not intact.
COMPARISON_DUMP = """  dump 's3DS' "{d}/comparison.txt"
"""


def run(args, home):
    env = dict(os.environ, TARVIX_HOME=home)
    return subprocess.run([tarvix] + args, capture_output=True, text=True, env=env, timeout=240)


def read(path):
    try:
        return open(path, encoding="utf-8").read()
    except OSError:
        return None


def judge(spec):
    path, _, trust = spec.partition(":")
    trust_args = []
    for t in filter(None, trust.split(",")):
        trust_args += ["--trust", t]
    name = os.path.basename(path)
    out = []
    with tempfile.TemporaryDirectory(dir=work) as d:
        v = run(["verify", path] + trust_args, d + "/verify-home")
        lines = [l for l in v.stdout.splitlines() if re.search(r"\bvalidity \d", l)]
        if not lines:
            return ["%s: no validated signature in: %s %s" % (name, v.stdout, v.stderr)]
        for line in lines:
            field = line.split(": ", 1)[0]
            validity = int(re.search(r"\bvalidity (\d)", line).group(1))
            digest = re.search(r"\bdigest (-?\d+)", line)
            want_status = status_of_validity(validity)
            want_mod = class_of_line(line)
            where = "%s %s" % (name, field)
            f = d + "/" + re.sub(r"\W", "_", field)
            os.mkdir(f)
            intact = not digest or digest.group(1) == "7"
            comparison_dump = COMPARISON_DUMP.format(d=f) if intact else ""
            open(f + "/run.script", "w").write(SCRIPT.format(f=field, d=f, comparison=comparison_dump))
            o = run(["open", path, "--script", f + "/run.script"] + trust_args, f + "/home")
            if o.returncode != 0:
                out.append("%s: tarvix open failed (%d): %s" % (where, o.returncode, o.stderr[-400:]))
                continue
            panel = re.search(r"panel validity (-?\d+); icon (-?\d+); modification (-?\d+); "
                              r'text "(.*)"$', o.stdout, re.M)
            if not panel:
                out.append("%s: no panel line in: %s" % (where, o.stdout))
                continue
            note, header = read(f + "/note.txt"), read(f + "/header.txt")
            summary, comparison = read(f + "/summary.txt"), read(f + "/comparison.txt")
            statuses = {"the panel": status_of_validity(int(panel.group(1))),
                        "the alert": status_of_note(note or ""),
                        "the properties' header": status_of_title(header or "")}
            for view, got in statuses.items():
                if got != want_status:
                    out.append("%s: %s reads %s, verify %s: %s" % (where, view, got, want_status, line))
            if summary != panel.group(4):
                out.append("%s: the Document tab's line \"%s\" is not the panel's \"%s\"" %
                           (where, summary, panel.group(4)))
            if not intact:
                continue
            mods = {"the panel": class_of_mod_state(int(panel.group(3))),
                    "the Document tab": COMPARISON.get(comparison or "", "unread: %s" % comparison)}
            for view, got in mods.items():
                if got != want_mod:
                    out.append("%s: %s reads %s, verify %s: %s" % (where, view, got, want_mod, line))
    return out


failures = []
with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
    for result in pool.map(judge, files):
        failures += result
for f in failures:
    print(f)
print("%d files, %d disagreements" % (len(files), len(failures)))
sys.exit(1 if failures else 0)
