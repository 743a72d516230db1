#!/usr/bin/python3
"""Writes an LDIF tree "o=Directory Test" holding the intermediate of make_certs.sh under its
own subject (cACertificate;binary), for slapd_peer.sh.

    make_ldif.py CERTS OUT.ldif
"""
import base64
import subprocess
import sys

certs, out = sys.argv[1], sys.argv[2]
dn = subprocess.run(["openssl", "x509", "-in", certs + "/int.pem", "-noout", "-subject",
                     "-nameopt", "RFC2253,-esc_msb"], capture_output=True, check=True,
                    text=True).stdout.strip().removeprefix("subject=")
# The common name: the first RDN's value without its escapes.
cn, i = "", dn.index("=") + 1
while dn[i] != ",":
    if dn[i] == "\\":
        i += 1
    cn += dn[i]
    i += 1
b64 = lambda b: base64.b64encode(b).decode()
with open(out, "w") as f:
    f.write("dn: o=Directory Test\nobjectClass: organization\no: Directory Test\n\n")
    f.write("dn:: %s\nobjectClass: applicationProcess\nobjectClass: pkiCA\ncn:: %s\n"
            "cACertificate;binary:: %s\n" % (b64(dn.encode()), b64(cn.encode()),
                                              b64(open(certs + "/int.der", "rb").read())))
