#!/bin/sh
# Makes the files of crl_bench in a folder: the revocation tests' PKI
# (tests/support/revocation/make_pki.sh: ca.pem, ca.der, ca.key, ca.cnf), its openssl ca
# database made to list 100,000 revoked serials 0x100000..0x11869F, the CA's CRL of them by
# `openssl ca -gencrl` (crl.pem, crl.der), and two leaves of the CA: last with the highest serial
# listed (the CRL's last entry) and absent with a serial the CRL does not list (.pem and .der).
# Usage: crl_bench_make.sh folder
set -eu
dir=$1
sh "$(dirname "$0")/../tests/support/revocation/make_pki.sh" "$dir"
cd "$dir"
/usr/bin/python3 - <<'PY'
with open("ca.db/index.txt", "w") as f:
    for n in range(100000):
        serial = 0x100000 + n
        f.write(f"R\t350101000000Z\t240101000000Z,keyCompromise\t{serial:06X}\tunknown\t/CN=Leaf {n}\n")
PY
openssl ca -batch -config ca.cnf -gencrl -out crl.pem 2>/dev/null
openssl crl -in crl.pem -outform DER -out crl.der
leaf() { # name serial
    openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -subj "/CN=$1" -config ca.cnf \
        -out "$1.csr" 2>/dev/null
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -set_serial "$2" -days 365 \
        -extfile ca.cnf -extensions leaf_ext -out "$1.pem" 2>/dev/null
    openssl x509 -in "$1.pem" -outform DER -out "$1.der"
    rm -f "$1.csr"
}
leaf last 0x11869F
leaf absent 0x1186A0
