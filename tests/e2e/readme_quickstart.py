#!/usr/bin/python3
"""Runs the README's quick start as a newcomer pastes it and compares what each command prints
with the lines the README shows under it (lines beginning "# ").  Times and the temporary
folders are compared as placeholders.

usage: readme_quickstart.py README.md TARVIX [--print]
With --print, writes the block again with the outputs of this run (to refresh the README)."""
import os
import re
import subprocess
import sys
import tempfile

FENCE = "```sh"


def block(readme):
    text = open(readme, encoding="utf-8").read()
    start = text.index("## Quick start")
    start = text.index(FENCE, start) + len(FENCE)
    end = text.index("```", start)
    return text[start:end].strip("\n").split("\n")


def steps(lines):
    """(command, expected output lines) in order."""
    out = []
    for line in lines:
        if line.startswith("# ") or line == "#":
            if not out:
                sys.exit("the quick start begins with an output line: " + line)
            out[-1][1].append(line[2:])
        else:
            out.append((line, []))
    return out


def normal(line):
    line = re.sub(r"D:\d{14}Z", "D:TIME", line)
    line = re.sub(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC", "TIME UTC", line)
    line = re.sub(r"/tmp/tmp\.\w+", "TMP", line)
    return line.rstrip()


def run(all_steps, tarvix_dir):
    """Runs every command in one shell, as pasted; returns each command's output lines."""
    mark = "@@quickstart-step@@"
    script = ["set +e"]
    for cmd, _ in all_steps:
        cmd = cmd.replace('"$PWD/build/release/host/tarvix', '"' + tarvix_dir)
        script.append(f"echo {mark}")
        script.append(cmd)
    env = dict(os.environ)
    env.pop("TARVIX_HOME", None)
    root = tempfile.mkdtemp()
    res = subprocess.run(["bash", "-c", "\n".join(script) + "\n"], cwd=root, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         timeout=600)
    parts = res.stdout.split(mark + "\n")[1:]
    return [p.rstrip("\n").split("\n") if p.strip() else [] for p in parts]


def main():
    readme, tarvix = sys.argv[1], os.path.abspath(sys.argv[2])
    all_steps = steps(block(readme))
    got = run(all_steps, os.path.dirname(tarvix))
    if "--print" in sys.argv:
        for (cmd, _), lines in zip(all_steps, got):
            print(cmd)
            for line in lines:
                print(("# " + line).rstrip())
        return 0
    fail = 0
    for (cmd, want), lines in zip(all_steps, got):
        if [normal(x) for x in want] != [normal(x) for x in lines]:
            print(f"FAIL: {cmd}\n  README shows:\n    " + "\n    ".join(want) +
                  "\n  it printed:\n    " + "\n    ".join(lines))
            fail = 1
    if len(got) != len(all_steps):
        print(f"FAIL: {len(all_steps)} commands, {len(got)} ran")
        fail = 1
    if not fail:
        print(f"ok: the README's quick start prints what it shows ({len(all_steps)} commands)")
    return fail


sys.exit(main())
