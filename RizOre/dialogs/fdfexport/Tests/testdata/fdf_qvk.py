#!/usr/bin/python3
"""Prints the Qvk dictionary of an FDF file as JSON, read through `qpdf --json=2`.

    fdf_qvk.py FILE.fdf

One line of JSON per item of "Import", then a line with the other keys.  Strings become text ("u:") or lower-case hex ("b:" kept as "hex:..."), names keep their "/",
references are resolved; "Sig" says whether the catalogue's FDF dictionary is signed.
"""
import json
import subprocess
import sys

out = subprocess.run(["qpdf", "--json=2", sys.argv[1]], capture_output=True, text=True)
if out.returncode not in (0, 3):
    sys.stderr.write(out.stderr)
    sys.exit(1)
doc = json.loads(out.stdout)["qpdf"][1]


def value(v, depth=0):
    if depth > 40:
        return None
    if isinstance(v, str):
        if v.endswith(" R") and ("obj:" + v) in doc:
            return value(doc["obj:" + v].get("value"), depth + 1)
        if v.startswith("u:"):
            return v[2:]
        if v.startswith("b:"):
            return "hex:" + v[2:].lower()
        return v
    if isinstance(v, list):
        return [value(x, depth + 1) for x in v]
    if isinstance(v, dict):
        return {k.lstrip("/"): value(x, depth + 1) for k, x in v.items()}
    return v


root = value(doc["trailer"]["value"]["/Root"])
fdf = root.get("FDF", {})
qvk = dict(fdf.get("Qvk", {}))
qvk["Sig"] = "Sig" in root or "Sig" in fdf
# One line per item of "Import", then the rest.
for item in qvk.pop("Import", []) or []:
    print(json.dumps(item, sort_keys=True))
print(json.dumps(qvk, sort_keys=True))
