#!/usr/bin/env bash
# The document-author trust handler as the viewer asks it (tarvix author-trust, through the
# record registered with "CoreTool" 231) over a document certified by tarvix sign --certify 2:
# the answers of kinds 0 to 10 and of the basic question before and after the author signature
# was validated, the author named from the book, and the author trusted, judged by qpdf's
# reading of the book.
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

# plain.pdf certified into certified.pdf with the signer's ID in a profile of its own: the
# signer is nobody's own ID where the questions are asked.
export TARVIX_HOME=$work/home-signer
mkdir -p "$TARVIX_HOME"
"$tarvix" sign plain.pdf -o certified.pdf --id ann.p12 --password-file password --certify 2 \
  >sign.log 2>&1 || bad "certifying: $(cat sign.log)"
# A fresh profile whose book holds the JSON entries.
book() {
  export TARVIX_HOME=$work/home-$1
  mkdir -p "$TARVIX_HOME/User/Security"
  printf '{"entries": [%s]}\n' "$2" >certs/book.json
  $PY "$data/make_book.py" certs/book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata" ||
    bad "$1: the book"
}
# The trust of the book's entry holding the certificate, as qpdf reads the book ("none").
trust_of() {
  qpdf --json=2 "$TARVIX_HOME/User/Security/addressbook.tarvdata" 2>/dev/null | $PY -c '
import json, sys
der = open(sys.argv[1], "rb").read().hex()
objs = json.load(sys.stdin)["qpdf"][1]
def value(v):
    return objs["obj:" + v]["value"] if isinstance(v, str) else v
root = value(objs["obj:1 0 R"]["value"]["/Qvk"]["/User"]["/AddressBook"]["/Entries"])
found = [value(e).get("/Trust") for e in root if value(e).get("/Cert") == "b:" + der]
print(found[0] if found else "none")' "certs/$1.der"
}
# The answers of one ask step: "A0 ... A10 B" (the author's name left out).
answers() { sed -n 's/^ORVQ_DocAuthorBasedTrustHandler \(kind [0-9]*\|basic\): \([01]\).*/\2/p' | tr '\n' ' '; }
neutral="1 1 1 1 1 1 1 1 1 1 1 0 "

failed=0
book held '{"type": 1, "id": 1001, "cert": "root.der", "trust": 98, "usage": 1},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34}'
out=$("$tarvix" author-trust certified.pdf --steps ask,trust,ask 2>err) || bad "held: $(cat err)"
first=$(printf '%s\n' "$out" | sed -n '1,12p' | answers)
[ "$first" = "$neutral" ] || bad "held: before validation: $first"
has "$out" "ORVQ_DocAuthorBasedTrustHandler trusted" || bad "held: not trusted: $out"
author=$(printf '%s\n' "$out" | sed -n 's/.*kind 0: 1 author //p')
has "$author" "cn=Ann Able" || bad "held: the author named \"$author\""
[ "$(printf '%s\n' "$out" | sed -n '1,12p' | grep -c author)" = 0 ] || bad "held: named before validation"
[ "$(trust_of ann)" = 38 ] || bad "held: ann's trust $(trust_of ann), not 38"
[ "$(trust_of root)" = 98 ] || bad "held: the root's trust $(trust_of root)"
[ $failed = 0 ] && echo "ok: a held author gains 0x04 and is named once validated"

failed=0
book added '{"type": 1, "id": 1001, "cert": "root.der", "trust": 98, "usage": 1}'
[ "$(trust_of ann)" = none ] || bad "added: ann already there"
"$tarvix" author-trust certified.pdf --steps trust >out 2>err || bad "added: $(cat err)"
[ "$(trust_of ann)" = 4 ] || bad "added: ann's trust $(trust_of ann), not 4"
[ $failed = 0 ] && echo "ok: an author the book lacks is added with 0x04"

failed=0
book none '{"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1}'
cp "$TARVIX_HOME/User/Security/addressbook.tarvdata" before.tarvdata
out=$("$tarvix" author-trust plain.pdf --steps ask,trust 2>err) || bad "none: $(cat err)"
[ "$(printf '%s\n' "$out" | answers)" = "$neutral" ] || bad "none: $(printf '%s\n' "$out" | answers)"
cmp -s before.tarvdata "$TARVIX_HOME/User/Security/addressbook.tarvdata" || bad "none: the book changed"
[ $failed = 0 ] && echo "ok: without an author signature the answers are neutral and nothing is trusted"

# Kinds 1 to 10 over the trust flags the validation finds, those the book gives the root (flag
# 0x2000 lies beyond the book's trust word).  Each case trusts first (which validates), then
# asks: "kind 0 ... kind 10 basic".
failed=0
while IFS='|' read -r trust expect; do
  export TARVIX_HOME=$work/kinds-$trust
  mkdir -p "$TARVIX_HOME/User/Security"
  printf '{"entries": [{"type": 1, "id": 1001, "cert": "root.der", "trust": %s, "usage": 1}]}\n' \
    "$trust" >certs/book.json
  $PY "$data/make_book.py" certs/book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata" ||
    bad "$trust: the book"
  got=$("$tarvix" author-trust certified.pdf --steps trust,ask 2>err | sed '0,/ trusted$/d' | answers)
  [ "$got" = "$expect" ] || bad "root trust $trust: $got, expected $expect $(cat err)"
done <<TABLE
98|1 1 1 1 1 1 1 1 1 1 1 0 
114|1 0 1 1 1 1 1 1 1 0 1 1 
16358|0 1 1 0 0 0 0 0 0 1 1 0 
TABLE
[ $failed = 0 ] && echo "ok: the answers of kinds 0 to 10 follow the signer's trust flags"
exit $fail
