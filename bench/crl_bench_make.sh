#!/bin/sh
# Makes the files of crl_bench in a folder: a CA (ca.pem, ca.key), an openssl ca database
# listing 100,000 revoked serials 0x100000..0x11869F, the CA's CRL of them by
# `openssl ca -gencrl` (crl.pem, crl.der), and two leaves of the CA: last.pem with the highest
# serial listed (the CRL's last entry) and absent.pem with a serial the CRL does not list; the
# certificates also as DER (.der).
# Usage: crl_bench_make.sh folder
set -eu
dir=$1
mkdir -p "$dir/db"
cd "$dir"
cat > ca.cnf <<'CNF'
[ ca ]
default_ca = bench
[ bench ]
dir = db
database = $dir/index.txt
new_certs_dir = $dir
serial = $dir/serial
crlnumber = $dir/crlnumber
certificate = ca.pem
private_key = ca.key
default_md = sha256
default_crl_days = 30
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused
[ ca_ext ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ leaf_ext ]
basicConstraints = CA:false
authorityKeyIdentifier = keyid
CNF
echo 01 > db/crlnumber
echo 01 > db/serial
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj "/O=CRL Bench/CN=Bench CA" \
    -days 3650 -config ca.cnf -extensions ca_ext -out ca.pem 2>/dev/null
/usr/bin/python3 - <<'PY'
with open("db/index.txt", "w") as f:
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
    rm -f "$1.csr"
}
leaf last 0x11869F
leaf absent 0x1186A0
for n in ca last absent; do
    openssl x509 -in "$n.pem" -outform DER -out "$n.der"
done
