#!/bin/sh
# Makes the fixed PKI of the evidence fuzz target and its seeds with openssl, offline.
# fixtures/: a CA, a good and a revoked leaf (with a distribution point and an OCSP address
# that are never reached), an OCSP responder (id-pkix-ocsp-nocheck), the CA's CRL and the time
# the checks run at (an hour after this run; every certificate, CRL and response here holds
# until 2100).  evidence-corpus/: CRLs of the CA (listing the revoked leaf, with and without
# an issuing distribution point, version 1, empty, PEM) and OCSP responses (good, revoked,
# unknown, both leaves at once, signed by the CA, responder named by key), and truncated and
# damaged copies.  Run from this folder; keys are thrown away.
set -eu
here=$(pwd)
. "$here/../../HxCrypt/fuzz/corpus-tools.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rm -rf fixtures evidence-corpus
mkdir fixtures evidence-corpus
cd "$tmp"

{ ca_database 1001; cat <<CNF; } > ca.cnf
[v3_ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[leaf]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:http://127.0.0.1:1/ca.crl
authorityInfoAccess = OCSP;URI:http://127.0.0.1:1/ocsp
[responder]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = OCSPSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
noCheck = ignored
[crl_ext]
authorityKeyIdentifier = keyid
[crl_idp]
authorityKeyIdentifier = keyid
issuingDistributionPoint = critical, @idp
[idp]
fullname = URI:http://127.0.0.1:1/ca.crl
onlyuser = TRUE
CNF
window="-startdate 20200101000000Z -enddate 21000101000000Z"

openssl req -new -newkey rsa:1024 -nodes -keyout ca.key -subj "/O=Fuzz Evidence/CN=Evidence CA" \
    -out ca.csr 2>/dev/null
openssl ca -batch -selfsign -config ca.cnf -keyfile ca.key -extensions v3_ca $window -notext \
    -in ca.csr -out ca.pem 2>/dev/null
issue() { # name subject extensions
    openssl req -new -newkey rsa:1024 -nodes -keyout "$1.key" -subj "$2" -out "$1.csr" 2>/dev/null
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -extensions "$3" $window -notext \
        -in "$1.csr" -out "$1.pem" 2>/dev/null
}
issue good "/CN=Good Leaf" leaf
issue revoked "/CN=Revoked Leaf" leaf
issue responder "/CN=Evidence Responder" responder
for c in ca good revoked responder; do
    openssl x509 -in $c.pem -outform DER -out "$here/fixtures/$c.der"
done

crl() { # out [options]
    out=$1
    shift
    openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -gencrl -crldays 26000 "$@" -out "$out.pem" 2>/dev/null
    openssl crl -in "$out.pem" -outform DER -out "$here/evidence-corpus/$out.der"
}
crl empty -crlexts crl_ext
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -revoke revoked.pem -crl_reason keyCompromise 2>/dev/null
crl crl -crlexts crl_ext
crl crl-idp -crlexts crl_idp
cp crl.pem "$here/evidence-corpus/crl.pem"
cp "$here/evidence-corpus/crl.der" "$here/fixtures/ca.crl.der"
sed -i '/^crlnumber/d' ca.cnf
crl crl-v1

ocsp() { # out request-options -- response-options
    out=$1
    shift
    req=
    while [ "$1" != -- ]; do req="$req $1"; shift; done
    shift
    openssl ocsp -issuer ca.pem $req -no_nonce -reqout req.der 2>/dev/null
    openssl ocsp -index db/index.txt -CA ca.pem -reqin req.der -ndays 26000 \
        -respout "$here/evidence-corpus/$out.der" "$@" >/dev/null 2>&1
}
ocsp ocsp-good -cert good.pem -- -rsigner responder.pem -rkey responder.key
ocsp ocsp-revoked -cert revoked.pem -- -rsigner responder.pem -rkey responder.key
ocsp ocsp-unknown -serial 0x7777 -- -rsigner responder.pem -rkey responder.key
ocsp ocsp-both -cert good.pem -cert revoked.pem -- -rsigner responder.pem -rkey responder.key
ocsp ocsp-byca -cert revoked.pem -- -rsigner ca.pem -rkey ca.key
ocsp ocsp-bykey -cert good.pem -- -rsigner responder.pem -rkey responder.key -resp_key_id

# The checks run an hour from now, after every thisUpdate and producedAt above.
date -u -d '+1 hour' +%Y%m%d%H%M%SZ > "$here/fixtures/check-time.txt"

cd "$here"
damage evidence-corpus crl.der
damage evidence-corpus ocsp-revoked.der
