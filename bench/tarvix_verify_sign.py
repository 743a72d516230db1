#!/usr/bin/python3
# The signed document of tarvix_verify_bench: the certificates of tests/e2e/openssl-signed.py
# (root.pem, signer.pem in WORK) and that script's openssl signing of field 2, over a form
# padded with a large stream instead of the plain form.
# Usage: tarvix_verify_sign.py SRC WORK PADDED.pdf OUT.pdf
import os
import subprocess
import sys

src, work, padded, out = sys.argv[1:5]
subprocess.run(["/usr/bin/python3", os.path.join(src, "tests/e2e/openssl-signed.py"), src, work],
               check=True)
fixtures = os.path.join(src, "RizOre/core/Tests/testdata")
code = open(os.path.join(fixtures, "make-signed-fixtures.py")).read()
code = code[:code.index('form = open("form.pdf"')].replace("/Filter /Test.Tarv",
                                                            "/Filter /Orvane.Qvkline")
steps = {}
exec(compile(code, "make-signed-fixtures.py", "exec"), steps)
# openssl-signed.py left the signer's files in signer.d under the names the steps use.
os.chdir(os.path.join(work, "signer.d"))
data, _ = steps["sign_field"](open(padded, "rb").read(), 2, b"orvq.pkcs7.detached")
open(out, "wb").write(data)
