#!/usr/bin/env bash
# A certified document validated in a profile whose trusted identities hold the signer's root:
# the root's trust for certified documents (0x02) decides between a valid certification and a
# signer not trusted for certifying, as the same root given by --trust does.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
data=$src/RizOre/core/Tests/Directory/testdata

sh "$data/make_certs.sh" certs >certs.log 2>&1 || { cat certs.log; echo "FAIL: certificates"; exit 1; }
openssl pkcs12 -export -legacy -in certs/ann.pem -inkey certs/ann.key -certfile certs/int.pem \
  -name ann -passout pass:signer-pass -out ann.p12 >>certs.log 2>&1 || { cat certs.log; exit 1; }
printf 'signer-pass\n' >password
chmod 600 password
blank_pdf plain.pdf
"$tarvix" sign plain.pdf -o certified.pdf --id ann.p12 --password-file password --certify 2 \
  >sign.log 2>&1 || bad "certifying: $(cat sign.log)"

certified=": valid."
untrusted="The signer is not trusted for certifying."
unanchored="chains to an untrusted root"
while IFS='|' read -r trust usage expect; do
  export TARVIX_HOME=$work/home-$trust-$usage
  mkdir -p "$TARVIX_HOME/User/Security"
  printf '{"entries": [{"type": 1, "id": 1001, "cert": "root.der", "trust": %s, "usage": %s}]}\n' \
    "$trust" "$usage" >certs/book.json
  $PY "$data/make_book.py" certs/book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata" ||
    bad "$trust: the book"
  out=$("$tarvix" verify certified.pdf 2>&1)
  has "$out" "${!expect}" || bad "root trust $trust usage $usage: $out"
done <<TABLE
98|1|certified
126|1|certified
96|1|untrusted
98|0|unanchored
TABLE
# The same root given for the run is trusted for certified documents.
export TARVIX_HOME=$work/home-run
mkdir -p "$TARVIX_HOME"
out=$("$tarvix" verify certified.pdf --trust certs/root.pem 2>&1)
has "$out" "$certified" || bad "--trust: $out"
[ $fail = 0 ] && echo "ok: the book's trust for certified documents decides the certification"
exit $fail
