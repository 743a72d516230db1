#!/bin/sh
# Makes the time-stamp authorities of the tests in a folder of their own, with openssl:
#   tsa-ca        root CA of the authorities (its openssl ca database in ca.db/)
#   tsa           the authority: extendedKeyUsage critical timeStamping, SAN URI:http://tsa.example/,
#                 valid since 2020-01-01
#   tsa-noncrit   timeStamping, not critical
#   tsa-two       timeStamping and serverAuth
#   tsa-expired   a good authority whose validity ended yesterday
#   other-ca, tsa-other   an authority under a CA nobody trusts
#   tsa.cnf       the openssl ts -reply configuration (policy 1.2.3.4.1, SHA-256 signatures)
# Keys are <name>.key, certificates <name>.pem and <name>.der; chain.pem is tsa-ca.pem.
# Usage: make_tsa.sh folder
set -eu
dir=$1
mkdir -p "$dir/ca.db/new" "$dir/other.db/new"
cd "$dir"
: > ca.db/index.txt
: > other.db/index.txt
echo 2000 > ca.db/serial
echo 3000 > other.db/serial
cat > ca.cnf <<CNF
[ ca ]
default_ca = root
[ root ]
dir = ca.db
database = \$dir/index.txt
new_certs_dir = \$dir/new
serial = \$dir/serial
certificate = tsa-ca.pem
private_key = tsa-ca.key
default_md = sha256
default_days = 3650
policy = anything
unique_subject = no
copy_extensions = none
[ other ]
dir = other.db
database = \$dir/index.txt
new_certs_dir = \$dir/new
serial = \$dir/serial
certificate = other-ca.pem
private_key = other-ca.key
default_md = sha256
default_days = 3650
policy = anything
unique_subject = no
copy_extensions = none
[ anything ]
commonName = supplied
organizationName = optional
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused
[ ca_ext ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ tsa_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, nonRepudiation
extendedKeyUsage = critical, timeStamping
subjectAltName = URI:http://tsa.example/
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ noncrit_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ two_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping, serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

# The authorities are valid since 2020 (their CAs since 2015), so that tokens of earlier
# chosen times come from an authority already valid then.
for ca in tsa-ca:root other-ca:other; do
    name=${ca%%:*} section=${ca#*:}
    openssl req -new -newkey rsa:2048 -nodes -keyout "$name.key" \
        -subj "/O=Time-Stamp Tests/CN=$name" -config ca.cnf -out "$name.csr" 2>/dev/null
    openssl ca -batch -selfsign -preserveDN -config ca.cnf -name "$section" -keyfile "$name.key" \
        -extensions ca_ext -in "$name.csr" -out "$name.pem" -notext \
        -startdate 20150101000000Z -days 3650 2>/dev/null
    rm -f "$name.csr"
done

issue() { # name subject extensions ca-section [ca options]
    name=$1 subject=$2 ext=$3 section=$4
    shift 4
    openssl req -new -newkey rsa:2048 -nodes -keyout "$name.key" -subj "$subject" -config ca.cnf \
        -out "$name.csr" 2>/dev/null
    openssl ca -batch -config ca.cnf -name "$section" -extensions "$ext" -in "$name.csr" \
        -out "$name.pem" -notext "$@" 2>/dev/null
    rm -f "$name.csr"
}
since="-startdate 20200101000000Z"
issue tsa "/O=Time-Stamp Tests/CN=Test TSA" tsa_ext root $since
issue tsa-noncrit "/O=Time-Stamp Tests/CN=Non-critical TSA" noncrit_ext root $since
issue tsa-two "/O=Time-Stamp Tests/CN=Two-purpose TSA" two_ext root $since
issue tsa-expired "/O=Time-Stamp Tests/CN=Expired TSA" tsa_ext root \
    -startdate "$(date -u -d '-30 days' +%Y%m%d%H%M%SZ)" -enddate "$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)"
issue tsa-other "/O=Time-Stamp Tests/CN=Untrusted TSA" tsa_ext other $since
for n in tsa-ca other-ca tsa tsa-noncrit tsa-two tsa-expired tsa-other; do
    openssl x509 -in "$n.pem" -outform DER -out "$n.der"
done
cp tsa-ca.pem chain.pem

echo 01 > tsa-serial
cat > tsa.cnf <<CNF
[ tsa ]
default_tsa = tsa1
[ tsa1 ]
dir = .
serial = ./tsa-serial
signer_digest = sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.2
digests = sha1, sha256, sha384, sha512, md5
accuracy = secs:1, millisecs:500, microsecs:100
ordering = no
tsa_name = yes
ess_cert_id_alg = sha1
CNF
