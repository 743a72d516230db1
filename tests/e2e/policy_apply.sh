#!/usr/bin/env bash
# A certificate policy of the user's policy file applied from a script ("encryptUsingPolicy"
# in a batch run, saved with -o): the recipients' envelopes open with openssl for alice (every
# permission) and bob (copying only), tarvix decrypt opens the file for bob with his
# permissions, and the script reads the recipients' addresses from emailDefaultParams.to;
# reading "to" in a page event fails with error 11, and a signed document is refused with
# the input unchanged.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
plain=$src/host/tests/testdata/secure-plain.pdf
here=$src/tests/e2e
export TARVIX_HOME=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME" "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
# The recipients: certificates of ten years (the host's dates end in 2040).
data=$work
for who in alice bob; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$who/emailAddress=$who@example.com" \
    -keyout "$data/$who.key.pem" -out "$data/$who.pem" 2>/dev/null || bad "certificate of $who"
done
mkdir -p "$TARVIX_HOME/User/Security"
$PY "$here/policy-file.py" "$TARVIX_HOME/User/Security/security-policy.tarvdata" \
  "$data/alice.pem" "$data/bob.pem" || bad "policy file"
text=$(pdftotext "$plain" -)

cat >"$work/apply.js" <<'JS'
var r = this.encryptUsingPolicy({oPolicy: {policyId: "PKI_test"}});
console.println(r.policyApplied.policyId + " " + r.policyApplied.name + " " + r.errorCode);
console.println(this.emailDefaultParams.to);
JS
out=$("$tarvix" js "$plain" "$work/apply.js" --event Batch:Exec -o "$work/out.pdf" 2>&1) ||
  bad "apply run: $out"
[ "$out" = $'PKI_test Team 0\nalice@example.com;bob@example.com;' ] || bad "script output: $out"
a=$($PY "$here/recipients-key.py" "$work/out.pdf" "$data/alice.pem" "$data/alice.key.pem")
b=$($PY "$here/recipients-key.py" "$work/out.pdf" "$data/bob.pem" "$data/bob.key.pem")
[ "$(sed -n 2p <<<"$a")" = ffffffff ] || bad "alice's envelope: $a"
[ "$(sed -n 2p <<<"$b")" = 00000211 ] || bad "bob's envelope: $b"
r=$("$tarvix" decrypt "$work/out.pdf" -o "$work/bob.pdf" --cert "$data/bob.pem" \
  --key "$data/bob.key.pem") || bad "tarvix decrypt: $r"
[ "$(head -2 <<<"$r")" = $'print: denied\ncopy: granted' ] || bad "bob's permissions: $r"
[ "$(pdftotext "$work/bob.pdf" -)" = "$text" ] || bad "page text after decrypt"

cat >"$work/page.js" <<'JS'
this.encryptUsingPolicy({oPolicy: {policyId: "PKI_test"}});
try { console.println(this.emailDefaultParams.to); } catch (e) { console.println("error " + e.number); }
JS
out=$("$tarvix" js "$plain" "$work/page.js" --event Page:Open 2>&1)
grep -q "error 11" <<<"$out" || bad "reading to in a page event: $out"

# A signed document is refused without calling the handler; the input stays as it was.
(
  cd "$work" || exit 1
  openssl req -x509 -newkey rsa:2048 -nodes -keyout signer.key -out signer.pem -days 30 \
    -subj "/CN=Signer" -addext "keyUsage=critical,digitalSignature,nonRepudiation" >/dev/null 2>&1
  openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -name Signer \
    -passout pass:signer-pass -out signer.p12
  printf 'signer-pass\n' >password
) || bad "signing ID"
"$tarvix" sign "$plain" -o "$work/signed.pdf" --id "$work/signer.p12" \
  --password-file "$work/password" >/dev/null 2>&1 || bad "tarvix sign"
sum=$(sha256sum <"$work/signed.pdf")
cat >"$work/signed.js" <<'JS'
try { this.encryptUsingPolicy({oPolicy: {policyId: "PKI_test"}}); console.println("applied"); }
catch (e) { console.println("refused " + e.number); }
JS
out=$("$tarvix" js "$work/signed.pdf" "$work/signed.js" --event Batch:Exec 2>&1)
grep -q "^refused" <<<"$out" || bad "signed document: $out"
[ "$(sha256sum <"$work/signed.pdf")" = "$sum" ] || bad "the signed input changed"

exit $fail
