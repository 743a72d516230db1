#!/bin/sh
# Makes the digital IDs of the engine's tests in a folder of their own, with openssl:
#   root          the test root CA; other-root a root nobody trusts
#   user          the user's signing ID (issued by root): user.p12, password "user-pass"
#   stranger      an ID issued by other-root: stranger.p12
#   expired       an ID whose certificate ran out a year ago: expired.p12
#   policy        an ID of root for digitalSignature alone, under policy 1.3.6.1.4.1.55555.1.1
# Every .p12 comes from openssl pkcs12 -export -legacy (the crypto kit reads only those).
# Usage: make_ids.sh folder
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
cat > ext.cnf <<CNF
[ ca ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
CNF
root() {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -subj "/O=Engine Tests/CN=$2" \
        -days 3650 -sha256 -extensions ca -config ext.cnf -out "$1.pem" 2>/dev/null
    openssl x509 -in "$1.pem" -outform DER -out "$1.der"
}
# leaf name cn issuer start end password [key usage [extra extension line]]: openssl ca sets
# the validity dates.
leaf() {
    usage=${7:-digitalSignature, nonRepudiation, keyEncipherment}
    extra=${8:-}
    openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -subj "/O=Engine Tests/CN=$2" \
        -out "$1.csr" 2>/dev/null
    mkdir -p "db-$3"
    [ -f "db-$3/index.txt" ] || : > "db-$3/index.txt"
    [ -f "db-$3/serial" ] || echo 1000 > "db-$3/serial"
    cat > "$1.ca.cnf" <<CNF
[ ca ]
default_ca = this
[ this ]
database = db-$3/index.txt
serial = db-$3/serial
new_certs_dir = db-$3
certificate = $3.pem
private_key = $3.key
default_md = sha256
policy = anything
unique_subject = no
x509_extensions = leaf
[ anything ]
commonName = supplied
organizationName = optional
[ leaf ]
basicConstraints = CA:false
keyUsage = critical, $usage
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
$extra
CNF
    openssl ca -batch -notext -config "$1.ca.cnf" -startdate "$4" -enddate "$5" -in "$1.csr" \
        -out "$1.pem" 2>/dev/null
    openssl x509 -in "$1.pem" -outform DER -out "$1.der"
    openssl pkcs12 -export -legacy -inkey "$1.key" -in "$1.pem" -certfile "$3.pem" \
        -name "$2" -passout pass:"$6" -out "$1.p12"
}
past=$(date -u -d '-2 years' +%Y%m%d%H%M%SZ)
lastyear=$(date -u -d '-1 year' +%Y%m%d%H%M%SZ)
future=$(date -u -d '+3 years' +%Y%m%d%H%M%SZ)
root root "Engine Test Root"
root other-root "Engine Other Root"
leaf user "Engine Test User" root "$past" "$future" user-pass
leaf stranger "Engine Stranger" other-root "$past" "$future" stranger-pass
leaf expired "Engine Expired User" root "$past" "$lastyear" expired-pass
leaf policy "Engine Policy User" root "$past" "$future" policy-pass digitalSignature \
    "certificatePolicies = 1.3.6.1.4.1.55555.1.1"
