"""The Qvk dictionary of an FDF as qpdf --json=2 reads it, for the FDF scripts:

    from fdf_qvk import load
    v, qvk = load(path)     # v(x) follows indirect references
"""
import json
import subprocess


def load(path):
    doc = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True).stdout)["qpdf"][1]

    def v(x):
        if isinstance(x, str) and x.endswith(" R"):
            return v(doc["obj:" + x]["value"])
        return x

    root = v(doc["trailer"]["value"]["/Root"])
    return v, v(v(root["/FDF"])["/Qvk"])
