#!/usr/bin/env bash
# Certificate policies through the policy wizard, black box.  A certificate policy made in the
# manager (recipients from the scripted address book through the recipient search, one
# recipient's permissions lowered in the permissions dialog) and applied in a second run from
# its numbered item: each recipient's envelope opens with openssl cms -decrypt and carries
# the group's permission word, tarvix decrypt opens the saved file, and a script applying the
# policy reads the recipients' addresses.  The certificate security of a document chosen in
# its security panel runs the same wizard (the panel then shows that the new security
# restricts nothing): the saved file opens with tarvix decrypt, and a policy kept from it is
# listed in the manager but is no favourite.
# Arguments: tarvix, the source folder.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
plain=$src/host/tests/testdata/secure-plain.pdf
here=$src/tests/e2e
data=$src/RizOre/core/Tests/Directory/testdata
work=$(mktemp -d)
# KEEP_WORK=1 keeps the work folder for review.
if [ -n "${KEEP_WORK:-}" ]; then echo "work: $work"; else trap 'rm -rf "$work"' EXIT; fi
fail=0
bad() { echo "FAIL: $*"; fail=1; }
cd "$work" || exit 1

# The recipients: end-entity certificates for encryption of ten years (the host's dates end in
# 2040), in the book as contacts with their encryption certificates.
for who in alice bob; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$who/emailAddress=$who@example.com" \
    -addext "basicConstraints=critical,CA:FALSE" -addext "keyUsage=critical,digitalSignature,keyEncipherment" \
    -keyout "$who.key.pem" -out "$who.pem" 2>/dev/null || bad "certificate of $who"
  openssl x509 -in "$who.pem" -outform DER -out "$who.der" || bad "DER of $who"
done
cat >book.json <<'J'
{"entries": [
 {"type": 1, "id": 1001, "cert": "alice.der", "trust": 32, "contact": 2001},
 {"type": 1, "id": 1002, "cert": "bob.der", "trust": 32, "contact": 2002},
 {"type": 2, "id": 2001, "name": "Archer Alice", "email": "alice@example.com", "certs": [1001], "encrypt": 1001},
 {"type": 2, "id": 2002, "name": "Archer Bob", "email": "bob@example.com", "certs": [1002], "encrypt": 1002}]}
J
# A fresh profile NAME holding the book.
profile() {
  export TARVIX_HOME=$work/home-$1
  mkdir -p "$TARVIX_HOME/User/Security"
  $PY "$data/make_book.py" book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata" ||
    bad "$1: the book"
}
text=$(pdftotext "$plain" -)

# The recipients in the wizard: both found by the search, Bob's printing and changes taken away.
recipients() {
  cat <<'S'
dialog "Search for Recipients"
    tick 'AllB'
    type 'NamE' "Archer"
    press 'SrcB'
    select 'RslL' "Archer Alice"
    also-select 'RslL' "Archer Bob"
    press "OK"
dialog "Document Permissions"
    tick 'Rest'
    select 'Chgd' #0
    select 'Prtd' #0
    tick 'Exct'
    press "OK"
S
}

# 1. Made in the manager, applied from its numbered item, saved.
profile made
{
  cat <<'S'
menu "qvkline:SecureUITaskLaunchPolicyStudio"
dialog "CRtkPolicyStudio"
    press 'New_'
    press 2
dialog "New security policy"
    tick 'PKI_'
    press "Next >"
    type 'name' "Team"
    press "Next >"
    press 'Srch'
    select 'RcpL' "Archer Alice"
    select 'RcpL' "Archer Bob"
    press 'Perm'
    press "Next >"
    dump 'smry' "summary.txt"
    press "Finish"
S
  recipients
} >create.txt
out=$("$tarvix" open "$plain" --script create.txt --snapshots "$work/pictures" 2>&1) ||
  bad "create in the manager: $out"
grep -q "Archer Alice <alice@example.com>" summary.txt 2>/dev/null || bad "summary: $(cat summary.txt 2>&1)"
out=$("$tarvix" prefs get Security Qvkline SP_Favorites 2>&1)
grep -q "Name (text) Team" <<<"$out" || bad "the new policy is no favourite: $out"
n=$(printf 'show-menu "qvkline:SecPolicySecureTask"\n' >show.txt;
    "$tarvix" open --script show.txt 2>&1 | grep -P '^qvkline:SecureUITaskApplySecurityPolicy\d\t&\d Team\t' | cut -f1)
[ -n "$n" ] || bad "the policy's item"
cat >apply.txt <<S
menu "$n"
alert "change the security"
    press 1
alert "take effect when the document is saved"
    press 1
save "$work/out.pdf"
S
out=$("$tarvix" open "$plain" --script apply.txt 2>&1) || bad "apply from the menu: $out"
a=$($PY "$here/recipients-key.py" out.pdf alice.pem alice.key.pem 2>&1)
b=$($PY "$here/recipients-key.py" out.pdf bob.pem bob.key.pem 2>&1)
[ "$(sed -n 2p <<<"$a")" = ffffffff ] || bad "alice's envelope: $a"
[ "$(sed -n 2p <<<"$b")" = 00000211 ] || bad "bob's envelope: $b"
r=$("$tarvix" decrypt out.pdf -o bob.pdf --cert bob.pem --key bob.key.pem 2>&1) || bad "tarvix decrypt: $r"
[ "$(head -2 <<<"$r")" = $'print: denied\ncopy: granted' ] || bad "bob's permissions: $r"
[ "$(pdftotext bob.pdf - 2>/dev/null)" = "$text" ] || bad "page text after decrypt"

# The same policy applied by a script: the recipients' addresses, each followed by ";".
id=$("$tarvix" prefs get Security Qvkline SP_Favorites 2>&1 | grep -B3 "Name (text) Team" |
     grep -o 'PKI_[A-Za-z0-9+/=]*' | head -1)
[ -n "$id" ] || bad "the policy's id"
cat >apply.js <<JS
var r = this.encryptUsingPolicy({oPolicy: {policyId: "$id"}});
console.println(r.policyApplied.name + " " + r.errorCode);
console.println(this.emailDefaultParams.to);
JS
out=$("$tarvix" js "$plain" apply.js --event Batch:Exec -o js.pdf 2>&1) || bad "script run: $out"
[ "$out" = $'Team 0\nalice@example.com;bob@example.com;' ] || bad "script output: $out"
cat >page.js <<JS
this.encryptUsingPolicy({oPolicy: {policyId: "$id"}});
try { console.println(this.emailDefaultParams.to); } catch (e) { console.println("error " + e.number); }
JS
out=$("$tarvix" js "$plain" page.js --event Page:Open 2>&1)
grep -q "error 11" <<<"$out" || bad "reading to in a page event: $out"

# 2. The certificate security of a document, chosen in its security panel; kept as a policy.
profile panel
{
  cat <<'S'
document-security "Orvane.RizOre"
dialog "Certificate security settings"
    type 'name' "Kept"
    tick 'kepP'
    select 'alg_' #2
    press "Next >"
    press 'Srch'
    press "Next >"
    press "Finish"
S
  recipients | sed '/Document Permissions/,$d'
  cat <<'S'
alert "take effect when the document is saved"
    tick
    press 1
S
  printf 'save "%s"\n' "$work/panel.pdf"

} >panel.txt
out=$("$tarvix" open "$plain" --script panel.txt 2>&1) || bad "the security panel: $out"
grep -q "document security: Orvane.RizOre chosen" <<<"$out" || bad "the panel's method: $out"
# Security being applied now restricts nothing: the handler's permission table is all ones.
grep -qx "restrictions after saving: open allowed, copy allowed, change security allowed, print allowed, high-quality print allowed" <<<"$out" ||
  bad "the panel's restrictions: $out"
# The must-save warning's ticked box silences it: a second change of the certificate security
# in the same profile shows no alert (an unexpected one fails the run).
sed -e "/tick 'kepP'/d" -e '/^alert "take effect/,/press 1/d' -e "s#$work/panel.pdf#$work/panel2.pdf#" \
  panel.txt >panel2.txt
out=$("$tarvix" open "$plain" --script panel2.txt 2>&1) || bad "the warning is not silenced: $out"
r=$("$tarvix" decrypt panel2.pdf -o alice2.pdf --cert alice.pem --key alice.key.pem 2>&1) ||
  bad "tarvix decrypt of the second panel file: $r"
r=$("$tarvix" decrypt panel.pdf -o alice.pdf --cert alice.pem --key alice.key.pem 2>&1) ||
  bad "tarvix decrypt of the panel's file: $r"
[ "$(pdftotext alice.pdf - 2>/dev/null)" = "$text" ] || bad "page text of the panel's file"
# The algorithm chosen in the wizard (256-bit AES) is the crypt filter's method.
grep -aq "/AESV3" panel.pdf || bad "the panel's file is not encrypted with 256-bit AES"
out=$("$tarvix" prefs get Security Qvkline SP_Favorites 2>&1)
grep -B1 "Name (text) Kept" <<<"$out" | grep -q "IsFavorite (bool) false" ||
  bad "the kept policy is a favourite: $out"
cat >list.txt <<'S'
menu "qvkline:SecureUITaskLaunchPolicyStudio"
dialog "CRtkPolicyStudio"
    dump 'Pols' "policies.txt"
    press 2
S
out=$("$tarvix" open --script list.txt 2>&1) || bad "the manager's list: $out"
grep -q "Kept" policies.txt 2>/dev/null || bad "the kept policy in the manager: $(cat policies.txt 2>&1)"

# 3. The built-in certificate policy, which holds no recipients: applying it from its item asks
# for them in the wizard; the saved file opens for the one recipient chosen.
profile builtin
{
  cat <<'S'
menu "qvkline:SecureUITaskApplySecurityPolicy1"
alert "change the security"
    press 1
dialog "Certificate security settings"
    press "Next >"
    press 'Srch'
    press "Next >"
    press "Finish"
dialog "Search for Recipients"
    tick 'AllB'
    type 'NamE' "Archer"
    press 'SrcB'
    select 'RslL' "Archer Alice"
    press "OK"
alert "take effect when the document is saved"
    press 1
S
  printf 'save "%s"\n' "$work/builtin.pdf"
} >builtin.txt
out=$("$tarvix" open "$plain" --script builtin.txt 2>&1) || bad "the built-in policy: $out"
r=$("$tarvix" decrypt builtin.pdf -o builtin-alice.pdf --cert alice.pem --key alice.key.pem 2>&1) ||
  bad "tarvix decrypt of the built-in policy's file: $r"
[ "$(pdftotext builtin-alice.pdf - 2>/dev/null)" = "$text" ] || bad "page text of the built-in policy's file"
"$tarvix" decrypt builtin.pdf -o builtin-bob.pdf --cert bob.pem --key bob.key.pem >/dev/null 2>&1 &&
  bad "bob opens a file made for alice alone"

exit $fail
