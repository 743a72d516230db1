#!/usr/bin/env bash
# CRLs that the revocation check refuses, each for one rule, served by http_peer.py on
# 127.0.0.1 (stopped by its process id) at the distribution point of a signer of its own, and
# judged by tarvix verify --online: a CRL whose nextUpdate has passed, one issued after the
# signer's notAfter, one with a byte of its signature flipped (openssl crl refuses it too),
# one from another CA under the signer's CA's point, one whose issuing distribution point
# holds only CA certificates.  None makes the signer valid, and the line names the rule as
# "Revocation: RULE.".  The CA's own CRL, made the same way, makes the signer valid; kept in
# the profile's CRL cache and grown past the one cap, it is named and not read.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/ocsp-common.sh"

serve_folder

# ca NAME: a root "NAME CA" with its openssl ca database in NAME/.
ca() {
  mkdir -p "$1/new" && : >"$1/index.txt" && echo 1000 >"$1/serial" && echo 01 >"$1/crlnumber"
  cat >"$1/ca.cnf" <<CNF
[ca]
default_ca = root
[root]
dir = $1
database = \$dir/index.txt
new_certs_dir = \$dir/new
serial = \$dir/serial
crlnumber = \$dir/crlnumber
certificate = \$dir/ca.pem
private_key = \$dir/ca.key
default_md = sha256
default_crl_days = 30
policy = anything
unique_subject = no
[anything]
commonName = supplied
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[ca_ext]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ca_only]
issuingDistributionPoint = critical, @only_ca
[only_ca]
onlyCA = TRUE
CNF
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1/ca.key" -subj "/CN=$1 CA" -days 3650 \
    -config "$1/ca.cnf" -extensions ca_ext -out "$1/ca.pem"
}
# signer NAME START END: a signer of the Refusals CA valid from START to END (openssl ca
# dates), whose distribution point is served/NAME.crl, with its ID in NAME.p12.
signer() {
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\ncrlDistributionPoints=URI:http://127.0.0.1:%s/%s.crl\n' \
    "$http" "$1" >"$1.ext"
  openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -subj "/CN=$1 Signer" -out "$1.csr" &&
    openssl ca -batch -config Refusals/ca.cnf -extfile "$1.ext" -startdate "$2" -enddate "$3" \
      -in "$1.csr" -out "$1.pem" -notext &&
    openssl pkcs12 -export -legacy -in "$1.pem" -inkey "$1.key" -certfile Refusals/ca.pem \
      -passout pass:signer-pass -out "$1.p12"
}
# crl NAME CA [openssl ca options]: the CRL of CA in served/NAME.crl (DER).
crl() {
  local name=$1 authority=$2
  shift 2
  openssl ca -batch -config "$authority/ca.cnf" -gencrl -out "$name.crl.pem" "$@" &&
    openssl crl -in "$name.crl.pem" -outform DER -out "served/$name.crl"
}
printf 'signer-pass\n' >password
chmod 600 password
blank_pdf plain.pdf
{
  ca Refusals && ca Other &&
    signer good 20240101000000Z 20360101000000Z &&
    signer passed 20240101000000Z 20360101000000Z &&
    signer after 20240101000000Z 20300101000000Z &&
    signer flipped 20240101000000Z 20360101000000Z &&
    signer stranger 20240101000000Z 20360101000000Z &&
    signer scope 20240101000000Z 20360101000000Z &&
    crl good Refusals &&
    crl passed Refusals -crl_lastupdate 20250101000000Z -crl_nextupdate 20250201000000Z &&
    crl after Refusals -crl_lastupdate 20310101000000Z -crl_nextupdate 20310201000000Z &&
    crl flipped Refusals &&
    crl stranger Other &&
    crl scope Refusals -crlexts ca_only
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the CAs, signers and CRLs"; exit 1; }
# The last byte of the flipped CRL's signature, flipped: openssl refuses it as well.
$PY - served/flipped.crl <<'PY' || bad "flipping the CRL's signature"
import sys
b = bytearray(open(sys.argv[1], "rb").read())
b[-1] ^= 1
open(sys.argv[1], "wb").write(bytes(b))
PY
openssl crl -inform DER -in served/good.crl -CAfile Refusals/ca.pem -noout 2>&1 | grep -q "verify OK" ||
  bad "openssl does not accept the CA's own CRL"
openssl crl -inform DER -in served/flipped.crl -CAfile Refusals/ca.pem -noout 2>&1 | grep -q "verify failure" ||
  bad "openssl accepts the flipped CRL"

# case | signer | status | the verdict's word | the rule named ("" for none)
while IFS='|' read -r name id status word rule; do
  [ -z "$name" ] && continue
  failed=0
  "$tarvix" sign plain.pdf -o "$id.pdf" --id "$id.p12" --password-file password >sign.log 2>&1 ||
    { bad "$name: signing: $(cat sign.log)"; continue; }
  out=$(TARVIX_HOME=$(mktemp -d -p "$work") "$tarvix" verify "$id.pdf" --trust Refusals/ca.pem \
    --online 2>err); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out $(cat err)"
  has "$out" "Signature1: $word." || bad "$name: not \"Signature1: $word.\": $out"
  if [ -n "$rule" ]; then
    has "$out" "Revocation: $rule." || bad "$name: no \"Revocation: $rule.\" in: $out"
  else
    has "$out" "Revocation:" && bad "$name: a refusal is named: $out"
  fi
  grep -q "GET /$id.crl" served/requests.log || bad "$name: $id.crl was not asked for"
  has "$(cat err)" "Sanitizer" || has "$(cat err)" "runtime error" && bad "$name: a sanitizer spoke: $(cat err)"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<'TABLE'
the CA's own CRL|good|0|valid|
a CRL whose nextUpdate has passed|passed|1|signer not verified|the CRL is not valid at the time (its nextUpdate has passed)
a CRL issued after the signer's notAfter|after|1|signer not verified|the CRL is not valid at the time (thisUpdate after the certificate's notAfter, or nextUpdate before its notBefore)
a CRL with its signature flipped|flipped|1|signer not verified|the CRL's signature does not verify with a valid certificate of its issuer
a CRL of another CA|stranger|1|signer not verified|the CRL's issuer is neither the certificate's issuer nor the CRL issuer its distribution point names
a CRL for CA certificates only|scope|1|signer not verified|the CRL's issuing distribution point does not cover the certificate
TABLE

# The CRL cache is a file of the profile, read under the one cap: the CA's own CRL, fetched
# once, makes the signer valid offline; grown past the cap, it is named, not read, and the
# signer is not verified.
failed=0
home=$(mktemp -d -p "$work")
TARVIX_HOME=$home "$tarvix" verify good.pdf --trust Refusals/ca.pem --online >/dev/null 2>&1
cached=$(find "$home" -name '*.crl' | head -n 1)
[ -n "$cached" ] || bad "the CA's CRL was not cached"
out=$(TARVIX_HOME=$home "$tarvix" verify good.pdf --trust Refusals/ca.pem 2>&1)
has "$out" "Signature1: valid." || bad "the cached CRL is not used offline: $out"
truncate -s 17M "$cached"
out=$(TARVIX_HOME=$home "$tarvix" verify good.pdf --trust Refusals/ca.pem 2>&1); s=$?
[ $s -eq 1 ] || bad "a cached CRL past the cap: status $s: $out"
has "$out" "Signature1: signer not verified." || bad "a cached CRL past the cap is used: $out"
has "$out" "the CRL in $cached is not used: it is 17 MiB; the limit of a CRL is 16 MiB" ||
  bad "a cached CRL past the cap is not named: $out"
[ $failed -eq 0 ] && echo "ok: a cached CRL past the cap is named and not read"
exit $fail
