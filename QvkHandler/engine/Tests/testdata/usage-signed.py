#!/usr/bin/python3
# Signatures made without the system by signers of every key usage: a root and, per usage, a
# signer made by openssl (valid from now for ten years), each signing the signature core's form
# fixture with the fixtures' own openssl signing (a detached CMS value over the byte range, the
# dictionary naming the default handler, signed now).
#
# Usage: usage-signed.py SRC WORK [USAGE...]
#   USAGE is "none" (no keyUsage extension) or a keyUsage list as openssl writes it, with "+"
#   between names ("digitalSignature+keyEncipherment"); the default is all of the table below.
# Writes in WORK: root.pem, root.der; per usage U (its name with "+" as "-"): U.pem, U.der,
# U.key.pem and U.pdf; for the first usage also U-notime.pdf (no /M in the dictionary) and
# U-certified.pdf (a certification, DocMDP P 2).
import datetime
import os
import subprocess
import sys

src, work = sys.argv[1], sys.argv[2]
usages = sys.argv[3:] or ["none", "digitalSignature", "nonRepudiation", "keyEncipherment",
                          "keyAgreement", "dataEncipherment"]
fixtures = os.path.join(src, "RizOre/core/Tests/testdata")
os.makedirs(work, exist_ok=True)
os.chdir(work)


def run(*args):
    subprocess.run(args, check=True, capture_output=True)


def ext_file(name, lines):
    path = name + ".ext"
    open(path, "w").write("[ x ]\n" + "".join(line + "\n" for line in lines))
    return path


def to_der(name):
    run("openssl", "x509", "-in", name + ".pem", "-outform", "DER", "-out", name + ".der")


run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key.pem",
    "-subj", "/O=Usage Tests/CN=Usage Root", "-days", "3650", "-sha256", "-config",
    ext_file("root", ["distinguished_name = dn", "[ dn ]", "[ ca ]",
                      "basicConstraints = critical, CA:true",
                      "keyUsage = critical, keyCertSign, cRLSign",
                      "subjectKeyIdentifier = hash"]),
    "-extensions", "ca", "-out", "root.pem")
to_der("root")

for serial, usage in enumerate(usages, 1):
    name = usage.replace("+", "-")
    lines = ["basicConstraints = CA:false", "subjectKeyIdentifier = hash",
             "authorityKeyIdentifier = keyid"]
    if usage != "none":
        lines.append("keyUsage = critical, " + usage.replace("+", ", "))
    run("openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key.pem",
        "-subj", "/O=Usage Tests/CN=Signer " + name, "-out", name + ".csr")
    run("openssl", "x509", "-req", "-in", name + ".csr", "-CA", "root.pem", "-CAkey",
        "root.key.pem", "-set_serial", str(1000 + serial), "-days", "3650", "-sha256",
        "-extfile", ext_file(name, lines), "-extensions", "x", "-out", name + ".pem")
    to_der(name)

# The fixtures' signing steps, the dictionary naming the default handler and signed now.
now = datetime.datetime.now(datetime.timezone.utc).strftime("D:%Y%m%d%H%M%SZ")
code = open(os.path.join(fixtures, "make-signed-fixtures.py")).read()
code = code[:code.index('form = open("form.pdf"')].replace("/Filter /Test.Tarv", "/Filter /Orvane.Qvkline")
form = open(os.path.join(fixtures, "form.pdf"), "rb").read()


def steps(stated_time):
    text = code.replace("D:20240101120000Z", now) if stated_time else \
        code.replace("/M (D:20240101120000Z) ", "")
    assert text != code
    found = {}
    exec(compile(text, "make-signed-fixtures.py", "exec"), found)
    return found["sign_field"]


def sign(usage, out, stated_time=True, mdp=None):
    # The steps find the signer as "signer" in the working folder.
    name = usage.replace("+", "-")
    for ext in (".pem", ".key.pem"):
        if os.path.lexists("signer" + ext):
            os.remove("signer" + ext)
        os.symlink(name + ext, "signer" + ext)
    data, _ = steps(stated_time)(form, 2, b"orvq.pkcs7.detached", mdp)
    open(out, "wb").write(data)


for usage in usages:
    sign(usage, usage.replace("+", "-") + ".pdf")
first = usages[0].replace("+", "-")
sign(usages[0], first + "-notime.pdf", stated_time=False)
sign(usages[0], first + "-certified.pdf", mdp=2)
