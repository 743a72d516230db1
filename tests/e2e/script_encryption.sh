#!/usr/bin/env bash
# Documents encrypted by scripts through tarvix js, judged without the host: the whole document
# for a group made from alice's certificate with each cipher choice (exactly "AES", "AES256";
# the lower-case "aes" and none give the default, RC4), whose envelope alice opens with openssl
# cms (recipients-key.py) and carol does not, whose key opens the file in qpdf (the dictionary
# swapped for a Standard one) with the cipher qpdf --show-encryption names, and which tarvix
# decrypt opens for alice; two named crypt filters in one security; the refusals with their
# codes (encryptUsingPolicy's too, with no policy stored), IN byte-identical and no OUT after
# them.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/js-common.sh"
data=$src/RizOre/crypt/Tests/testdata here=$src/tests/e2e
cp "$src/host/tests/testdata/secure-plain.pdf" plain.pdf
text=$(pdftotext plain.pdf -)
openssl x509 -in "$data/alice.pem" -outform DER -out alice.cer
mkdir run
sum=$(sha256sum plain.pdf)
cert="var c = security.importFromFile('Certificate', '$work/alice.cer');\nvar g = {userEntities: [{defaultEncryptCert: c}]};\n"

# The whole document, per cipher choice: option | what qpdf shows of it (RC4 is revision 3,
# without crypt filters)
while IFS='|' read -r option shows; do
  failed=0
  name="encryptForRecipients ${option:-without a cipher}"
  js_case "$name" "plain.pdf run/case.js -o $work/out.pdf" \
    "${cert}console.println(this.encryptForRecipients({oGroups: [g]${option:+, cEncryptionAlgorithm: '$option'}}));\n" 0 true ''
  [ "$(sha256sum plain.pdf)" = "$sum" ] || bad "$name: IN changed"
  a=$($PY "$here/recipients-key.py" out.pdf "$data/alice.pem" "$data/alice.key.pem")
  [ "$(sed -n 2,3p <<<"$a")" = $'ffffffff\n1' ] || bad "$name: alice's envelope: $a"
  $PY "$here/recipients-key.py" out.pdf "$data/carol.pem" "$data/carol.key.pem" >/dev/null 2>&1 &&
    bad "$name: carol opens an envelope"
  $PY "$src/tests/support/swap-standard.py" out.pdf std.pdf
  pw="--password=$(head -1 <<<"$a") --password-is-hex-key"
  shown=$(qpdf $pw --show-encryption std.pdf)
  has "$shown" "$shows" || bad "$name: qpdf shows $shown"
  qpdf $pw --check std.pdf >/dev/null || bad "$name: qpdf --check"
  r=$("$tarvix" decrypt out.pdf -o clear.pdf --cert "$data/alice.pem" --key "$data/alice.key.pem" 2>&1) ||
    bad "$name: tarvix decrypt: $r"
  [ "$(pdftotext clear.pdf -)" = "$text" ] || bad "$name: the page text after tarvix decrypt"
  rm -f out.pdf std.pdf clear.pdf
  [ $failed = 0 ] && echo "ok: $name"
done <<EOF2
AES|stream encryption method: AESv2
AES256|stream encryption method: AESv3
aes|R = 3
|R = 3
EOF2

# Two named filters share one security data; a name used again is refused.
failed=0
js_case "two crypt filters" "plain.pdf run/case.js -o $work/out.pdf" \
  "${cert}console.println(this.addRecipientListCryptFilter('FilterA', [g], 'AES'));\nconsole.println(this.addRecipientListCryptFilter('FilterB', g));\ntry { this.addRecipientListCryptFilter('FilterA', [g]); } catch (e) { console.println(e.code); }\n" \
  0 'true\ntrue\n5' ''
filters=$($PY -c '
import re, sys
data = open(sys.argv[1], "rb").read()
dicts = re.findall(rb"/Filter\s*/Orvane\.RizOre(.*?)endobj", data, re.S)
print(len(dicts), *sorted(set(re.findall(rb"/(Filter[AB])\s*<<", dicts[-1]))), sep=" ")' out.pdf)
[ "$filters" = "1 b'FilterA' b'FilterB'" ] || bad "two crypt filters: the encryption dictionary holds $filters"
[ "$(sha256sum plain.pdf)" = "$sum" ] || bad "two crypt filters: IN changed"
rm -f out.pdf
[ $failed = 0 ] && echo "ok: two crypt filters"

# Refusals: no OUT, IN as it was.  case | options | script | status | on standard error
while IFS='|' read -r name args script status err_expect; do
  [ -z "$name" ] && continue
  failed=0
  js_case "$name" "plain.pdf run/case.js -o $work/out.pdf $args" "${cert}$script" "$status" "" "$err_expect"
  [ -e out.pdf ] && bad "$name: an OUT was written"
  [ "$(sha256sum plain.pdf)" = "$sum" ] || bad "$name: IN changed"
  [ $failed = 0 ] && echo "ok: $name"
done <<EOF2
encryptForRecipients in a page event|--event Page:Open|this.encryptForRecipients();\n|1|uncaught script error 11
addRecipientListCryptFilter in a page event|--event Page:Open|this.addRecipientListCryptFilter();\n|1|uncaught script error 11
no groups|--event Batch:Exec|this.encryptForRecipients({oGroups: []});\n|1|uncaught script error 5
oGroups missing||this.encryptForRecipients({bMetaData: false});\n|1|uncaught script error 3: oGroups
a group without a certificate||this.encryptForRecipients({oGroups: [{userEntities: [{fullName: 'Nobody'}]}]});\n|1|uncaught script error 14
a filter for two groups||this.addRecipientListCryptFilter('F', [g, g]);\n|1|uncaught script error 5
a filter for no group||this.addRecipientListCryptFilter('F', []);\n|1|uncaught script error 5
a policy without an id||this.encryptUsingPolicy({oPolicy: {name: 'x'}});\n|1|uncaught script error 5
a handler that is a plain object||this.encryptUsingPolicy({oPolicy: {policyId: 'p'}, oHandler: {}});\n|1|uncaught script error 5
no stored policy of that id||this.encryptUsingPolicy({oPolicy: {policyId: 'p'}});\n|1|uncaught script error 14: [ The security policy was not found. ]
encryptUsingPolicy in a page event|--event Page:Open|this.encryptUsingPolicy();\n|1|uncaught script error 11
EOF2
exit $fail
