#!/bin/sh
# Makes the seed corpora of the CRL, OCSP response, time-stamp and certificate fuzz targets
# with openssl, offline: an RSA and an EC CA, certificates with many extensions, CRLs of both
# CAs (v1 and v2, entries with reasons, invalidity and hold dates, an issuing distribution
# point, PEM and Base64 text), OCSP responses (good, revoked, unknown, several at once, by
# key, with a nonce, error statuses), time-stamp replies and tokens (one padded with zeros),
# and a few truncated or damaged copies.  Run from this folder; keys are thrown away.
set -eu
here=$(pwd)
. "$here/corpus-tools.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for d in crl-corpus ocsp-corpus tst-corpus cert-corpus; do
    rm -rf "$d"
    mkdir "$d"
done
cd "$tmp"

# --- CAs and certificates ---
{ ca_database 2001; cat <<CNF; } > ca.cnf
[ca]
default_crl_days = 30
[crl_ext]
authorityKeyIdentifier = keyid
issuingDistributionPoint = critical, @idp
[idp]
fullname = URI:http://127.0.0.1/ca.crl
onlysomereasons = keyCompromise, CACompromise
[v3_ca]
basicConstraints = critical, CA:TRUE, pathlen:1
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
nameConstraints = permitted;DNS:.example.com, permitted;email:example.com, excluded;IP:10.0.0.0/255.0.0.0, permitted;dirName:nc_dn
policyConstraints = requireExplicitPolicy:1, inhibitPolicyMapping:2
inhibitAnyPolicy = 3
policyMappings = 1.2.3.4:1.2.3.5
[nc_dn]
O = Fixture
[leaf]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection, 1.3.6.1.5.5.7.3.9
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always, issuer:always
subjectAltName = email:a@example.com, DNS:www.example.com, URI:http://example.com/, IP:10.1.2.3, IP:::1, dirName:san_dn, otherName:1.2.3.4;UTF8:other, RID:1.2.3.9
issuerAltName = URI:http://example.com/ca
crlDistributionPoints = dp1, dp2
authorityInfoAccess = OCSP;URI:http://127.0.0.1:8080/ocsp, caIssuers;URI:http://127.0.0.1/ca.cer
certificatePolicies = 1.2.3.4.5, @pol
privateKeyUsagePeriod = @kup
[kup]
[san_dn]
O = Fixture
CN = Alt
[dp1]
fullname = URI:http://127.0.0.1/ca.crl
reasons = keyCompromise
[rel_dn]
CN = Part
[dp2]
relativename = rel_dn
CRLissuer = dirName:san_dn
[pol]
policyIdentifier = 1.3.6.1.4.1.99.1
CPS.1 = http://example.com/cps
userNotice.1 = @notice
[notice]
explicitText = "A notice"
organization = "Fixture"
noticeNumbers = 1, 2
[ocsp]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = OCSPSigning
noCheck = ignored
CNF
# Sections openssl would refuse when empty.
sed -i '/^privateKeyUsagePeriod/d;/^\[kup\]/d' ca.cnf

openssl req -x509 -newkey rsa:1024 -nodes -keyout ca.key -subj "/O=Fixture/CN=Fuzz CA" -days 3650 \
    -config ca.cnf -extensions v3_ca -out ca.pem 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key \
    -subj "/O=Fixture/CN=Fuzz EC CA" -days 3650 -config ca.cnf -extensions v3_ca -out ec.pem 2>/dev/null
issue() { # name subject extensions [key options]
    name=$1 subj=$2 ext=$3
    shift 3
    openssl req -new -newkey "${1:-rsa:1024}" -nodes -keyout "$name.key" -subj "$subj" -out "$name.csr" 2>/dev/null
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -extensions "$ext" -days 3000 \
        -notext -in "$name.csr" -out "$name.pem" 2>/dev/null
}
issue leaf "/CN=Leaf/O=Fixture/emailAddress=leaf@example.com" leaf
issue revoked "/CN=Revoked" leaf
issue hold "/CN=Held" leaf
issue responder "/CN=Responder" ocsp
issue ecleaf "/CN=EC Leaf" leaf ec:ec.pem
openssl req -new -newkey rsa:1024 -nodes -keyout v1.key -subj "/CN=Version One" -out v1.csr 2>/dev/null
openssl x509 -req -in v1.csr -signkey v1.key -days 30 -out v1.pem 2>/dev/null

for c in ca ec leaf responder ecleaf v1; do
    openssl x509 -in $c.pem -outform DER -out "$here/cert-corpus/$c.der"
done
cp leaf.pem "$here/cert-corpus/leaf.pem"
sed '1d;$d' ec.pem | tr -d '\n' > "$here/cert-corpus/ec.b64"

# --- CRLs ---
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -gencrl -crlexts crl_ext -out empty.crl 2>/dev/null
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -revoke revoked.pem -crl_compromise 20240102030405Z 2>/dev/null
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -revoke hold.pem -crl_hold holdInstructionReject 2>/dev/null
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -revoke ecleaf.pem -crl_reason superseded 2>/dev/null
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -gencrl -crlexts crl_ext -out full.crl 2>/dev/null
# Without crl extensions and without a CRL number: a version 1 list.
sed -i '/^crlnumber/d' ca.cnf
openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -gencrl -out v1.crl 2>/dev/null
openssl ca -config ca.cnf -cert ec.pem -keyfile ec.key -gencrl -out ec.crl 2>/dev/null

for c in empty full v1 ec; do
    openssl crl -in $c.crl -outform DER -out "$here/crl-corpus/$c.der"
done
cp full.crl "$here/crl-corpus/full.pem"
sed '1d;$d' v1.crl | tr -d '\n' > "$here/crl-corpus/v1.b64"

# --- OCSP responses ---
openssl x509 -in leaf.pem -noout -serial | sed 's/serial=//' > leaf.serial
ocsp() { # out [options]
    out=$1
    shift
    openssl ocsp -index db/index.txt -CA ca.pem -reqin req.der -respout "$here/ocsp-corpus/$out" \
        -ndays 7 "$@" >/dev/null 2>&1
}
openssl ocsp -issuer ca.pem -cert leaf.pem -cert revoked.pem -cert hold.pem -cert v1.pem \
    -reqout req.der 2>/dev/null
ocsp several.der -rsigner responder.pem -rkey responder.key
ocsp bykey.der -rsigner responder.pem -rkey responder.key -resp_key_id -resp_no_certs
ocsp byca.der -rsigner ca.pem -rkey ca.key -rother ec.pem
openssl ocsp -issuer ca.pem -cert revoked.pem -reqout req.der 2>/dev/null
ocsp revoked.der -rsigner responder.pem -rkey responder.key
openssl ocsp -issuer ca.pem -cert leaf.pem -reqout req.der 2>/dev/null
ocsp good.der -rsigner responder.pem -rkey responder.key -no_nonce
openssl ocsp -issuer ca.pem -cert leaf.pem -no_nonce -reqout req.der 2>/dev/null
ocsp nononce.der -rsigner responder.pem -rkey responder.key -rmd sha1
# Error statuses carry no response bytes: malformedRequest, tryLater, unauthorized.
printf '\060\003\012\001\001' > "$here/ocsp-corpus/malformed.der"
printf '\060\003\012\001\003' > "$here/ocsp-corpus/trylater.der"
printf '\060\003\012\001\006' > "$here/ocsp-corpus/unauthorized.der"

# --- time stamps ---
printf 'extendedKeyUsage = critical, timeStamping\n' > tsa.ext
openssl req -new -newkey rsa:1024 -nodes -keyout tsa.key -subj "/O=Fixture/CN=Fuzz TSA" -out tsa.csr 2>/dev/null
openssl x509 -req -in tsa.csr -CA ca.pem -CAkey ca.key -set_serial 77 -days 3000 -extfile tsa.ext \
    -out tsa.pem 2>/dev/null
echo 01 > tsa.serial
cat > ts.cnf <<CNF
[tsa]
default_tsa = tsa1
[tsa1]
serial = tsa.serial
signer_cert = tsa.pem
certs = ca.pem
signer_key = tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.2
digests = sha1, sha256, sha512
accuracy = secs:1, millisecs:500, microsecs:100
ordering = yes
tsa_name = yes
ess_cert_id_alg = sha1
[plain]
serial = tsa.serial
signer_cert = tsa.pem
signer_key = tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.2
digests = sha1, sha256, sha512
ess_cert_id_alg = sha256
CNF
printf hello > data
openssl ts -query -data data -sha256 -cert -out full.tsq 2>/dev/null
openssl ts -reply -queryfile full.tsq -config ts.cnf -chain ca.pem -out "$here/tst-corpus/full.tsr" 2>/dev/null
openssl ts -reply -queryfile full.tsq -config ts.cnf -token_out -out "$here/tst-corpus/full.token" 2>/dev/null
openssl ts -query -data data -sha1 -no_nonce -tspolicy 1.2.3.4.2 -out plain.tsq 2>/dev/null
openssl ts -reply -queryfile plain.tsq -config ts.cnf -section plain -out "$here/tst-corpus/plain.tsr" 2>/dev/null
openssl ts -query -data data -sha512 -out sha512.tsq 2>/dev/null
openssl ts -reply -queryfile sha512.tsq -config ts.cnf -section plain -token_out \
    -out "$here/tst-corpus/nocert.token" 2>/dev/null
openssl ts -query -data data -md5 -out md5.tsq 2>/dev/null
openssl ts -reply -queryfile md5.tsq -config ts.cnf -out "$here/tst-corpus/rejected.tsr" 2>/dev/null
cp full.tsq "$here/tst-corpus/full.tsq"
# A token followed by zero bytes, as a document time-stamp's /Contents holds it.
{ cat "$here/tst-corpus/full.token"; head -c 64 /dev/zero; } > "$here/tst-corpus/padded.token"

# --- damaged copies: cut in the middle, and one byte changed ---
cd "$here"
damage crl-corpus full.der
damage ocsp-corpus several.der
damage tst-corpus full.tsr
damage cert-corpus leaf.der
