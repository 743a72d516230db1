#!/usr/bin/python3
"""Writes one ArcotID wallet for a login: a 1024-bit card "User" whose key is protected by PIN
(the PIN's checksum, algorithm 9.1.1), with the attributes userid and domain.

    make_login_wallet.py OUT.aid USERID DOMAIN PIN CERT.pem

The card's certificate (self-signed, CN=User) goes to CERT.pem.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_wallets as w  # noqa: E402


def main():
    out, userid, domain, pin, pem = sys.argv[1:6]
    scratch = tempfile.mkdtemp()
    try:
        key, n, d = w.rsa_key(scratch, "user", 1024)
        cert = w.certificate(scratch, "user", key, "/CN=User/O=Login")
        attrs = [("url_main", b"https://ids.example.org/arcot"), ("userid", userid.encode()),
                 ("domain", domain.encode())]
        der = w.wallet("login-wallet", [w.card("User", w.protected_key(n, d, pin, 0, "integer", 12, 20), cert,
                                               attrs)])
        with open(out, "wb") as f:
            f.write(der)
        shutil.copy(os.path.join(scratch, "user.pem"), pem)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
