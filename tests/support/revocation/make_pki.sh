#!/bin/sh
# Makes the PKI of the revocation tests in a folder of their own, with openssl:
#   ca            root CA (keyCertSign, cRLSign), its openssl ca database in ca.db/
#   good, revoked leaf certificates the CA issued; revoked is revoked for keyCompromise
#   other         a leaf the OCSP responder does not know (missing from ocsp-index.txt)
#   responder     the CA's delegated OCSP responder (id-kp-OCSPSigning, id-pkix-ocsp-nocheck)
#   server, wrong TLS server certificates for 127.0.0.1 and for another host name
#   ca.crl.pem, ca.crl.der, ca.crl.b64   the CA's CRL as `openssl ca -gencrl` writes it
# Leaves carry the CRL distribution point http://127.0.0.1:$HTTP/ca.crl and the OCSP address
# http://127.0.0.1:$OCSP/; keys are <name>.key, certificates <name>.pem and <name>.der.
# Usage: make_pki.sh folder [http-port] [ocsp-port] [ldap-port]
set -eu
dir=$1
http=${2:-8080}
ocsp=${3:-8081}
ldap=${4:-3890}
mkdir -p "$dir/ca.db/new"
cd "$dir"
: > ca.db/index.txt
echo 1000 > ca.db/serial
echo 01 > ca.db/crlnumber
cat > ca.cnf <<CNF
[ ca ]
default_ca = root
[ root ]
dir = ca.db
database = \$dir/index.txt
new_certs_dir = \$dir/new
serial = \$dir/serial
crlnumber = \$dir/crlnumber
certificate = ca.pem
private_key = ca.key
default_md = sha256
default_days = 3650
default_crl_days = 30
policy = anything
unique_subject = no
copy_extensions = none
crl_extensions = crl_ext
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
[ leaf_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:http://127.0.0.1:$http/ca.crl
authorityInfoAccess = OCSP;URI:http://127.0.0.1:$ocsp/
[ responder_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = OCSPSigning
noCheck = ignored
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ server_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
[ wrong_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:wrong.example
[ crl_ext ]
authorityKeyIdentifier = keyid
CNF

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj "/O=Revocation Tests/CN=Test Root CA" \
    -days 3650 -config ca.cnf -extensions ca_ext -out ca.pem 2>/dev/null

issue() { # name subject extensions
    openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -subj "$2" -config ca.cnf \
        -out "$1.csr" 2>/dev/null
    openssl ca -batch -config ca.cnf -extensions "$3" -in "$1.csr" -out "$1.pem" -notext \
        2>/dev/null
    rm -f "$1.csr"
}
issue good "/O=Revocation Tests/CN=Good Leaf" leaf_ext
issue revoked "/O=Revocation Tests/CN=Revoked Leaf" leaf_ext
issue other "/O=Revocation Tests/CN=Unknown Leaf" leaf_ext
issue responder "/O=Revocation Tests/CN=Test OCSP Responder" responder_ext
issue server "/CN=127.0.0.1" server_ext
issue wrong "/CN=wrong.example" wrong_ext
for n in ca good revoked other responder server wrong; do
    openssl x509 -in "$n.pem" -outform DER -out "$n.der"
done

openssl ca -batch -config ca.cnf -revoke revoked.pem -crl_reason keyCompromise 2>/dev/null
openssl ca -batch -config ca.cnf -gencrl -out ca.crl.pem 2>/dev/null
openssl crl -in ca.crl.pem -outform DER -out ca.crl.der
base64 -w 64 ca.crl.der > ca.crl.b64

# The responder's view: everything but the "other" leaf.
other_serial=$(openssl x509 -in other.pem -noout -serial | cut -d= -f2)
grep -v "	$other_serial	" ca.db/index.txt > ocsp-index.txt
echo "$http $ocsp $ldap" > ports
