#!/bin/sh
# Makes the fixtures of the signing and verification tests with openssl, offline.  Run from
# anywhere; writes here.  Every key is a PKCS#8 PrivateKeyInfo in DER beside its certificate.
#   root.der                 self-signed CA "Sig Root" (RSA 2048, SHA-256)
#   inter.der                CA "Sig Intermediate" issued by the root
#   inter-expired.der        the same name and key, valid only in 2010
#   signer.der/.p8.der       "Sig Signer" issued by the intermediate (RSA 2048)
#   rsa1024, rsa2047, rsa2048, rsa3072 (.der/.p8.der)
#                            self-signed keys of those sizes
#   dsa160, dsa224, dsa256 (.der/.p8.der)
#                            self-signed DSA keys: 1024-bit p with a 160-bit q, 2048-bit p with
#                            224- and 256-bit q
#   ec.der                   a self-signed P-256 certificate (a key neither RSA nor DSA)
#   policy-root.der          self-signed CA listing certificate policy 1.2.840.114021.1
#   policy-inter.der         CA issued by it, listing the policy, signed with SHA-256
#   policy-inter-md5.der     the same name and key, signed with MD5
#   policy-weak.der          a CA listing the policy with a 1023-bit key
#   policy-signer.der/.p8.der
#                            end entity listing a policy under it (1.2.840.114021.1.7)
#   ac-signer.der, ac-other.der
#                            attribute certificates held by signer.der and rsa2048.der
#                            (make_attr_certs.py, python3-asn1crypto)
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

key8() { openssl pkcs8 -topk8 -nocrypt -in "$1" -outform DER -out "$2"; }
ca_ext() { printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\n%s\n' "${1:-}" > "$tmp/ca.ext"; }
ee_ext() { printf 'keyUsage=critical,digitalSignature,nonRepudiation\nsubjectKeyIdentifier=hash\n%s\n' "${1:-}" > "$tmp/ee.ext"; }

# The chain.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/root.key" -subj "/O=Sig Fixture/CN=Sig Root" \
    -days 7300 -sha256 -out "$tmp/root.pem" 2>/dev/null
openssl x509 -in "$tmp/root.pem" -outform DER -out root.der
openssl req -newkey rsa:2048 -nodes -keyout "$tmp/inter.key" -subj "/O=Sig Fixture/CN=Sig Intermediate" \
    -out "$tmp/inter.csr" 2>/dev/null
ca_ext
openssl x509 -req -in "$tmp/inter.csr" -CA "$tmp/root.pem" -CAkey "$tmp/root.key" -set_serial 2 \
    -days 7300 -sha256 -extfile "$tmp/ca.ext" -out "$tmp/inter.pem" 2>/dev/null
openssl x509 -in "$tmp/inter.pem" -outform DER -out inter.der
# openssl ca sets past dates; x509 -req cannot.
mkdir "$tmp/ca"
: > "$tmp/ca/index.txt"
echo 03 > "$tmp/ca/serial"
cat > "$tmp/ca.cnf" <<CNF
[ca]
default_ca = old
[old]
dir = $tmp/ca
database = $tmp/ca/index.txt
serial = $tmp/ca/serial
new_certs_dir = $tmp/ca
default_md = sha256
policy = any
x509_extensions = ext
unique_subject = no
[any]
organizationName = supplied
commonName = supplied
[ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
CNF
openssl ca -batch -config "$tmp/ca.cnf" -cert "$tmp/root.pem" -keyfile "$tmp/root.key" \
    -in "$tmp/inter.csr" -startdate 20100101000000Z -enddate 20101231000000Z -notext \
    -out "$tmp/inter-expired.pem" 2>/dev/null
openssl x509 -in "$tmp/inter-expired.pem" -outform DER -out inter-expired.der
openssl req -newkey rsa:2048 -nodes -keyout "$tmp/signer.key" -subj "/O=Sig Fixture/CN=Sig Signer" \
    -out "$tmp/signer.csr" 2>/dev/null
ee_ext
openssl x509 -req -in "$tmp/signer.csr" -CA "$tmp/inter.pem" -CAkey "$tmp/inter.key" -set_serial 0x5161 \
    -days 7300 -sha256 -extfile "$tmp/ee.ext" -outform DER -out signer.der 2>/dev/null
key8 "$tmp/signer.key" signer.p8.der

# Keys of several sizes, each in a self-signed certificate.
for bits in 1024 2047 2048 3072; do
    openssl req -x509 -newkey rsa:$bits -nodes -keyout "$tmp/rsa$bits.key" -subj "/CN=Sig RSA $bits" \
        -days 7300 -sha256 -outform DER -out rsa$bits.der 2>/dev/null
    key8 "$tmp/rsa$bits.key" rsa$bits.p8.der
done
for pq in 1024:160 2048:224 2048:256; do
    p=${pq%%:*} q=${pq##*:}
    openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:$p \
        -pkeyopt dsa_paramgen_q_bits:$q -out "$tmp/dsa$q.param" 2>/dev/null
    openssl genpkey -paramfile "$tmp/dsa$q.param" -out "$tmp/dsa$q.key"
    openssl req -x509 -new -key "$tmp/dsa$q.key" -subj "/CN=Sig DSA $p $q" -days 7300 -sha256 \
        -outform DER -out dsa$q.der
    key8 "$tmp/dsa$q.key" dsa$q.p8.der
done

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tmp/ec.key" \
    -subj "/CN=Sig EC" -days 7300 -sha256 -outform DER -out ec.der 2>/dev/null

# The algorithm rule of policy 1.2.840.114021.1.
policy='certificatePolicies=1.2.840.114021.1'
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/proot.key" -subj "/CN=Sig Policy Root" \
    -days 7300 -sha256 -addext "$policy" -out "$tmp/proot.pem" 2>/dev/null
openssl x509 -in "$tmp/proot.pem" -outform DER -out policy-root.der
openssl req -newkey rsa:2048 -nodes -keyout "$tmp/pinter.key" -subj "/CN=Sig Policy Intermediate" \
    -out "$tmp/pinter.csr" 2>/dev/null
ca_ext "$policy"
openssl x509 -req -in "$tmp/pinter.csr" -CA "$tmp/proot.pem" -CAkey "$tmp/proot.key" -set_serial 2 \
    -days 7300 -sha256 -extfile "$tmp/ca.ext" -out "$tmp/pinter.pem" 2>/dev/null
openssl x509 -in "$tmp/pinter.pem" -outform DER -out policy-inter.der
openssl x509 -req -in "$tmp/pinter.csr" -CA "$tmp/proot.pem" -CAkey "$tmp/proot.key" -set_serial 3 \
    -days 7300 -md5 -extfile "$tmp/ca.ext" -outform DER -out policy-inter-md5.der 2>/dev/null
openssl req -newkey rsa:1023 -nodes -keyout "$tmp/pweak.key" -subj "/CN=Sig Policy Weak" \
    -out "$tmp/pweak.csr" 2>/dev/null
openssl x509 -req -in "$tmp/pweak.csr" -CA "$tmp/proot.pem" -CAkey "$tmp/proot.key" -set_serial 4 \
    -days 7300 -sha256 -extfile "$tmp/ca.ext" -outform DER -out policy-weak.der 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$tmp/psigner.key" -subj "/CN=Sig Policy Signer" \
    -out "$tmp/psigner.csr" 2>/dev/null
ee_ext 'certificatePolicies=1.2.840.114021.1.7'
openssl x509 -req -in "$tmp/psigner.csr" -CA "$tmp/pinter.pem" -CAkey "$tmp/pinter.key" -set_serial 5 \
    -days 7300 -sha256 -extfile "$tmp/ee.ext" -outform DER -out policy-signer.der 2>/dev/null
key8 "$tmp/psigner.key" policy-signer.p8.der

/usr/bin/python3 make_attr_certs.py
