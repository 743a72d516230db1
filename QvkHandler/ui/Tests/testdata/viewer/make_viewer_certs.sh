#!/bin/sh
# Makes the certificate viewer's fixtures in this folder with openssl and python3-asn1crypto
# (viewer_values.py builds the values openssl does not know).  The keys are thrown away.
#   ca.pem            a root (critical basic constraints, key usage keyCertSign and cRLSign)
#   rich.pem          req -x509: critical key usage, an unknown extended key usage, SAN with IP,
#                     DNS, e-mail, URI and dirName, policies with CPS and user notice, name
#                     constraints, AIA, two CRL points, path length, policy mappings and
#                     constraints, inhibit any policy, a serial with its high bit set, and a
#                     custom extension 1.2.3.4.5.6
#   rich-noncrit.pem  the same key usage not critical, basic constraints without path length
#   v1.pem            x509 -req without extensions: a version 1 certificate
#   german.pem        QC statements (retention 1 and 10, limit values of 1 and 5 amount bytes),
#                     admission, procuration, monetary limit, restriction, additional
#                     information, validity model, liability flag, declaration of majority
#   hostile.pem       values that do not decode: a QC statement without its identifier, a monetary limit
#                     with exponent 400, a restriction of the wrong type, an AIA with a wrong tag
#   noname.pem, orgonly.pem, ekuonly.pem
#                     a subject of a country alone, one of an organisation alone, and one with
#                     an extended key usage but no key usage
#   ac.der            an attribute certificate of rich.pem issued by ca.pem with the German
#                     attributes; ac-ref.der one with a procuration by certificate reference;
#                     ac-twin.der one of the same issuer and serial as ac.der (the same label)
set -eu
cd "$(dirname "$0")"
PY=/usr/bin/python3
V() { "$PY" viewer_values.py hex "$1"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/ca.key" -subj "/C=DE/O=Viewer Tests/CN=Viewer Root" \
  -days 3650 -set_serial 1 -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" -out ca.pem

cat > "$tmp/rich.cnf" <<EOF
[req]
distinguished_name = dn
prompt = no
[dn]
C = DE
O = Viewer Tests
OU = Details
CN = Rich Certificate
emailAddress = rich@example.org
[rich]
keyUsage = critical,digitalSignature,keyCertSign,keyAgreement,decipherOnly
extendedKeyUsage = clientAuth,1.2.3.99.1
subjectAltName = @san
certificatePolicies = @pol1,1.2.3.77
nameConstraints = permitted;IP:192.168.0.0/255.255.0.0,permitted;IP:10.0.0.0/255.0.0.0,excluded;DNS:bad.example
authorityInfoAccess = OCSP;URI:http://127.0.0.1:1/ocsp,caIssuers;URI:http://127.0.0.1:1/ca.cer
crlDistributionPoints = crl1,crl2
basicConstraints = critical,CA:TRUE,pathlen:3
policyMappings = 1.2.3.77:1.2.3.78
policyConstraints = requireExplicitPolicy:2,inhibitPolicyMapping:1
inhibitAnyPolicy = 4
subjectKeyIdentifier = hash
1.2.3.4.5.6 = DER:04:03:01:02:03
[rich-noncrit]
keyUsage = digitalSignature,keyCertSign,keyAgreement,decipherOnly
basicConstraints = CA:FALSE
[san]
IP.1 = 192.0.2.7
DNS.1 = rich.example.org
email.1 = san@example.org
URI.1 = https://rich.example.org/
dirName.1 = alt_dn
[alt_dn]
O = Alt Org
CN = Alt Name
[pol1]
policyIdentifier = 1.2.3.76
CPS.1 = http://127.0.0.1:1/cps
userNotice.1 = @notice
[notice]
explicitText = "Test notice"
[crl1]
fullname = URI:http://127.0.0.1:1/one.crl
[crl2]
fullname = URI:http://127.0.0.1:1/two.crl
EOF
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/rich.key" -config "$tmp/rich.cnf" \
  -extensions rich -days 3650 -set_serial 0x8F0102030405060708 -out rich.pem
openssl req -x509 -key "$tmp/rich.key" -config "$tmp/rich.cnf" -extensions rich-noncrit \
  -days 3650 -set_serial 2 -out rich-noncrit.pem

openssl req -new -newkey rsa:1024 -nodes -keyout "$tmp/v1.key" -subj "/O=Viewer Tests/CN=Version One" \
  -out "$tmp/v1.csr"
openssl x509 -req -in "$tmp/v1.csr" -CA ca.pem -CAkey "$tmp/ca.key" -set_serial 3 -days 3650 -out v1.pem

cat > "$tmp/german.cnf" <<EOF
[req]
distinguished_name = dn
prompt = no
[dn]
C = DE
CN = Erika Qualified
[ext]
1.3.6.1.5.5.7.1.3 = DER:$(V qc)
1.3.36.8.3.3 = DER:$(V admission)
1.3.36.8.3.2 = DER:$(V procuration)
1.3.36.8.3.4 = DER:$(V monetary)
1.3.36.8.3.8 = DER:$(V restriction)
1.3.36.8.3.15 = DER:$(V additional)
1.3.6.1.4.1.8301.3.5 = DER:$(V validity_chain)
0.2.262.1.10.12.0 = DER:$(V liability)
1.3.36.8.3.5 = DER:$(V majority)
[hostile]
1.3.6.1.5.5.7.1.3 = DER:30023000
1.3.36.8.3.4 = DER:$(V monetary_huge)
1.3.36.8.3.8 = DER:020105
1.3.6.1.5.5.7.1.1 = DER:3103020101
EOF
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/de.key" -config "$tmp/german.cnf" -extensions ext \
  -days 3650 -set_serial 4 -out german.pem
openssl req -x509 -key "$tmp/de.key" -config "$tmp/german.cnf" -extensions hostile \
  -days 3650 -set_serial 5 -out hostile.pem

for who in "noname:/C=DE" "orgonly:/O=Only Org" "ekuonly:/CN=EKU Only"; do
  name=${who%%:*}
  ext="basicConstraints=CA:FALSE"
  [ "$name" = ekuonly ] && ext="extendedKeyUsage=emailProtection"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/$name.key" -subj "${who#*:}" -days 3650 \
    -set_serial 7 -addext "$ext" -out "$name.pem"
done

"$PY" viewer_values.py ac rich.pem ca.pem "$tmp/ca.key" 1001 ac.der \
  procuration monetary restriction additional admission limit_value majority
"$PY" viewer_values.py ac rich.pem ca.pem "$tmp/ca.key" 1002 ac-ref.der procuration_ref
"$PY" viewer_values.py ac rich.pem ca.pem "$tmp/ca.key" 1001 ac-twin.der procuration_ref
