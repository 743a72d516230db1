#!/usr/bin/env bash
# The trusted-identities manager's Export through the FDF export wizard, black box: tarvix open
# runs the manager on its menu item over the directory tests' scripted book, the scripted user
# selects rows, presses 'xprt' and walks the wizard.  The FDF is read by qpdf --json=2 and its
# certificates by openssl x509; the PKCS#7 bundle by openssl pkcs7; the certificate file is
# cmp-equal to openssl's DER; the mail road's record (tarvix open --mail-dir) is read as JSON
# and its attachment opened by pikepdf.
# Arguments: tarvix, the source folder.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
data=$src/RizOre/core/Tests/Directory/testdata
sh "$data/make_certs.sh" certs >certs.log 2>&1 || { cat certs.log; echo "FAIL: certificates"; exit 1; }

BOOK='{"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34, "contact": 2001, "policy": ["1.2.3.4"]},
 {"type": 1, "id": 1004, "cert": "sam.der", "trust": 32, "contact": 2003},
 {"type": 2, "id": 2001, "name": "Ann Contact", "certs": [1003], "encrypt": 1003},
 {"type": 2, "id": 2003, "name": "Sam Contact", "certs": [1004], "encrypt": 1004},
 {"type": 3, "id": 3001, "name": "Friends", "members": [2001]}'
TITLE="Export Directory Server Settings"

# A fresh profile NAME with the book; then the manager with the rows chosen (stdin), 'xprt'
# and the wizard's answers; extra tarvix options after the name.
export_case() {
  local name=$1
  shift
  export TARVIX_HOME=$work/home-$name
  mkdir -p "$TARVIX_HOME/User/Security"
  printf '{"entries": [%s]}\n' "$BOOK" >certs/book.json
  $PY "$data/make_book.py" certs/book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata" ||
    bad "$name: the book"
  { echo 'menu "RIZORE:AddressBook"'; cat; } >"$name.script"
  out=$("$tarvix" open --script "$name.script" "$@" 2>&1); s=$?
}
# The /Qvk /Import items of an FDF, one line each: the keys and their values.
imports() {
  qpdf --json=2 "$1" | $PY -c '
import json, sys
doc = json.load(sys.stdin)["qpdf"][1]
def v(x):
    while isinstance(x, str) and x.endswith(" R"):
        x = doc["obj:" + x]["value"]
    return x
def show(x):
    x = v(x)
    if isinstance(x, list): return "[" + ",".join(show(y) for y in x) + "]"
    if isinstance(x, dict): return "{" + ",".join(k[1:] + ":" + show(y) for k, y in sorted(x.items())) + "}"
    if isinstance(x, str) and x[:2] in ("u:", "b:"): return x[2:]
    return str(x)
qvk = v(v(v(doc["trailer"]["value"]["/Root"])["/FDF"])["/Qvk"])
for item in v(qvk["/Import"]):
    item = v(item)
    print(" ".join(k[1:] + "=" + show(item[k]) for k in sorted(item) if k != "/Certs"))
    for i, c in enumerate(v(item.get("/Certs", []))):
        open(sys.argv[1] + ".cert%d.der" % i, "wb").write(bytes.fromhex(v(c)[2:]))' "$1"
}
# N presses of Next, then the save dialog's answer FILE.
finish() {
  local i
  for ((i = 0; i < $1; i++)); do echo "    press 'wzNX'"; done
  printf 'file "save"\n    choose "%s"\n' "$work/$2"
}
walk() { # the wizard from its first page: Options, identity, Sign, Save, Finish
  cat <<EOS
dialog "$TITLE"
$1
    press 'wzNX'
    type 'name' "Tess Sender"
    type 'mail' "tess@example.org"
EOS
  finish 4 "$2"
}

# A contact and its group: one item, the group's name on it; the certificate readable, the
# book's trust and policy; a 2048-bit certificate asks for version 6.
export_case fdf < <(
  printf 'dialog "rtkAddressBook"\n    select %s "Ann Contact"\n    also-select %s "Friends"\n    press %s\n    press 1\n' "'list'" "'list'" "'xprt'"
  walk "    dump 'vers' \"$work/vers.txt\"" ann.fdf
)
[ $s -eq 0 ] || bad "fdf: status $s: $out"
got=$(imports ann.fdf)
[ "$got" = "Contact=Ann Contact Group=Friends Policy=[{PolicyOID:[1.2.3.4]}] Trust=[34] Type=/Import cn=Ann Contact" ] ||
  bad "fdf: the items: $got"
openssl x509 -inform DER -in ann.fdf.cert0.der -noout 2>/dev/null || bad "fdf: the certificate is not readable"
cmp -s ann.fdf.cert0.der certs/ann.der || bad "fdf: not Ann's certificate"
[ -e ann.fdf.cert1.der ] && bad "fdf: more than one certificate"
[ "$(cat vers.txt)" = "Requires Tarvix 6 or later." ] || bad "fdf: the version: $(cat vers.txt)"
[ $failed -eq 0 ] && echo "ok: a contact and its group make one item with the certificate, trust and policy"

# The FDF read back by the contact import of a fresh profile: the same contact, holding the
# same certificate.
failed=0
export TARVIX_HOME=$work/home-back
mkdir -p "$TARVIX_HOME"
printf 'dialog "rtkFDFOpenRequest"\n    press %s\n    press 1\ndialog "rtkMultiPanelDlg"\n    press 1\ndialog "rtkImportLog"\n    press 1\n' "'impB'" >back.script
cp ann.fdf back.fdf
out=$("$tarvix" open back.fdf --script back.script 2>&1) || bad "read back: $out"
back=$(qpdf --json=2 "$TARVIX_HOME/User/Security/addressbook.tarvdata" 2>/dev/null | $PY -c '
import json, sys
objs = json.load(sys.stdin)["qpdf"][1]
def v(x):
    while isinstance(x, str) and x.endswith(" R"):
        x = objs["obj:" + x]["value"]
    return x
root = v(objs["trailer"]["value"]["/Root"])
entries = [v(e) for e in v(v(v(v(v(root)["/Qvk"])["/User"])["/AddressBook"])["/Entries"])]
der = open(sys.argv[1], "rb").read().hex()
for e in entries:
    if e["/ABEType"] == 2:
        certs = [c for c in entries if c["/ABEType"] == 1 and c["/ID"] in v(e.get("/Certs", []))]
        print(v(e["/Name"])[2:], [v(c["/Cert"]) == "b:" + der for c in certs])' certs/ann.der)
[ "$back" = "Ann Contact [True]" ] || bad "read back: the book holds $back"
[ $failed -eq 0 ] && echo "ok: the contact import reads the FDF back into the same contact"

# Files without an identity: Options, Sign, Save, Finish.
walk_file() {
  printf 'dialog "%s"\n    tick %s\n' "$TITLE" "'$1'"
  finish 3 "$2"
}

# An FDF of two contacts opened in a fresh profile: choose-contacts (its 'srch' hidden, the
# address book being the only directory) and the import log bring both into the book.
failed=0
export_case two < <(
  printf 'dialog "rtkAddressBook"\n    select %s "Ann Contact"\n    also-select %s "Sam Contact"\n    press %s\n    press 1\n' "'list'" "'list'" "'xprt'"
  walk "" two.fdf
)
[ $s -eq 0 ] || bad "two contacts: status $s: $out"
export TARVIX_HOME=$work/home-two-back
mkdir -p "$TARVIX_HOME"
printf 'dialog "rtkFDFOpenImportList"\n    press %s\ndialog "rtkChooseContacts"\n    snapshot\n    press 1\ndialog "rtkImportLog"\n    press 1\n' "'impB'" >two-back.script
out=$("$tarvix" open two.fdf --script two-back.script --snapshots "$work/shots-two" 2>&1) ||
  bad "two contacts back: $out"
grep -q "data-id=\"&apos;conL&apos;\"" "$work"/shots-two/*Choose_Contacts.svg || bad "two contacts: no choose-contacts"
grep -q "data-id=\"&apos;srch&apos;\"" "$work"/shots-two/*Choose_Contacts.svg && bad "two contacts: 'srch' is shown"
names=$(qpdf --json=2 "$TARVIX_HOME/User/Security/addressbook.tarvdata" 2>/dev/null | grep -o '"/Name": "u:[^"]*"' | sort | tr '\n' '|')
[ "$names" = '"/Name": "u:Ann Contact"|"/Name": "u:Sam Contact"|' ] || bad "two contacts: the book holds $names"
[ $failed -eq 0 ] && echo "ok: two contacts come back through choose-contacts and the import log"

# Two certificates as a PKCS#7 bundle without a signer.
failed=0
export_case p7c < <(
  printf 'dialog "rtkAddressBook"\n    select %s "Certificates only"\n    select %s "Directory Root"\n    also-select %s "Ann Able <ann.able@example.org>"\n    press %s\n    press 1\n' "'view'" "'list'" "'list'" "'xprt'"
  walk_file fCMS two.p7c
)
[ $s -eq 0 ] || bad "p7c: status $s: $out"
subjects=$(openssl pkcs7 -inform DER -in two.p7c -print_certs 2>&1 | grep -c '^subject=')
[ "$subjects" = 2 ] || bad "p7c: $subjects certificates: $(openssl pkcs7 -inform DER -in two.p7c -print_certs 2>&1)"
signers=$(openssl pkcs7 -inform DER -in two.p7c -print 2>&1 | sed -n '/signer_info:/{n;s/^ *//;p}')
[ "$signers" = "<EMPTY>" ] || bad "p7c: signers: $signers"
[ $failed -eq 0 ] && echo "ok: a PKCS#7 bundle of the two certificates with no signer"

# Exactly one certificate as a certificate file, equal to openssl's DER.
failed=0
export_case cer < <(
  printf 'dialog "rtkAddressBook"\n    select %s "Certificates only"\n    select %s "Directory Root"\n    press %s\n    press 1\n' "'view'" "'list'" "'xprt'"
  walk_file fCER root.cer
)
[ $s -eq 0 ] || bad "cer: status $s: $out"
openssl x509 -in certs/root.pem -outform DER -out root.openssl.der
cmp -s root.cer root.openssl.der || bad "cer: not openssl's DER"
[ $failed -eq 0 ] && echo "ok: one certificate as a file cmp-equal to openssl's DER"

# The mail road: the record holds the recipient, a subject with the sender, version 6 in the
# message, silent; the attachment is named from the sender without "/", "\" and ":".
failed=0
mkdir -p mails
# Ann's contact by mail from a sender ($1) to bob@example.org, from the manager's 'xprt'.
mail_walk() {
  cat <<EOS
dialog "rtkAddressBook"
    select 'list' "Ann Contact"
    press 'xprt'
    press 1
dialog "$TITLE"
    tick 'mail'
    press 'wzNX'
    type 'name' "$1"
    type 'mail' "sender@example.org"
    press 'wzNX'
    press 'wzNX'
    type 'eTo_' "bob@example.org"
    press 'wzNX'
    press 'wzNX'
EOS
}
export_case mail --mail-dir "$work/mails" < <(mail_walk "A/B: C")
[ $s -eq 0 ] || bad "mail: status $s: $out"
record=$($PY -c '
import json, os, sys
m = json.load(open(sys.argv[1]))
print(m["to"], "A/B: C" in m["subject"], "Tarvix 6 or later" in m["message"], m["silent"],
      os.path.basename(m["attachment"]))' mails/mail-1.json 2>&1)
[ "$record" = "bob@example.org True True True mail-1-DataA_B_C.fdf" ] || bad "mail: the record: $record"
$PY -c 'import pikepdf, sys; pikepdf.open(sys.argv[1])' mails/mail-1-DataA_B_C.fdf 2>/dev/null ||
  bad "mail: pikepdf cannot open the attachment"
[ $failed -eq 0 ] && echo "ok: the mail road's record and attachment"

# The mail service failing: its text in the alert, nothing recorded.
failed=0
mkdir -p failing
export_case mail-error --snapshots "$work/shots-mail-error" --mail-dir "$work/failing" \
  --mail-error "no route to the mail server" < <(
  mail_walk "Tess Sender"
  printf 'dialog "Error"\n    press 1\n'
)
[ $s -eq 0 ] || bad "mail error: status $s: $out"
grep -q "no route to the mail server" "$work"/shots-mail-error/*.svg ||
  bad "mail error: the service's text is not shown"
grep -q "could not be sent" "$work"/shots-mail-error/*.svg || bad "mail error: not the send-mail error"
[ -e failing/mail-1.json ] && bad "mail error: a mail was recorded"
[ $failed -eq 0 ] && echo "ok: the mail service's error text is shown"

# Without the mail service: the notice once for the Options page, and a file instead.
failed=0
export_case no-mail --without SendMail < <(
  printf 'dialog "rtkAddressBook"\n    select %s "Ann Contact"\n    press %s\n    press 1\n' "'list'" "'xprt'"
  walk "" instead.fdf
  printf 'alert "E-mail is not available"\n    press 1\n'
)
[ $s -eq 0 ] || bad "no mail: status $s: $out"
[ "$(imports instead.fdf | grep -c Import)" = 1 ] || bad "no mail: the file: $(imports instead.fdf)"
[ $failed -eq 0 ] && echo "ok: without the mail service the notice comes once and a file is written"

# Signed on the Sign page with a digital ID the add-ID wizard made: openssl cms verifies the
# signature over the FDF's byte range, and the FDF's import dialog validates it.
failed=0
cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf
export TARVIX_HOME=$work/home-sign
mkdir -p "$TARVIX_HOME"
wizard_id_script "$work/signer-id.p12" sign-pass-53 >make.script
"$tarvix" sign form.pdf -o made.pdf --script make.script >make.log 2>&1
[ -s signer-id.p12 ] || bad "sign: the wizard made no digital ID: $(cat make.log)"
openssl pkcs12 -in signer-id.p12 -legacy -nokeys -passin pass:sign-pass-53 -out signer-id.pem \
  >/dev/null 2>&1 || bad "sign: the ID's certificate"
mkdir -p "$TARVIX_HOME/User/Security"
printf '{"entries": [%s]}\n' "$BOOK" >certs/book.json
$PY "$data/make_book.py" certs/book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata"
cat >sign.script <<EOS
menu "RIZORE:AddressBook"
dialog "rtkAddressBook"
    select 'list' "Ann Contact"
    press 'xprt'
    press 1
dialog "$TITLE"
    press 'wzNX'
    type 'name' "Tess Sender"
    type 'mail' "tess@example.org"
    press 'wzNX'
    press 'sign'
    press 'wzNX'
    press 'wzNX'
    press 'wzNX'
dialog "rtkGetSigningParams"
    type 'idPW' "sign-pass-53"
    press "Sign"
file "save"
    choose "$work/signed.fdf"
EOS
out=$("$tarvix" open --script sign.script 2>&1) || bad "sign: $out"
PYTHONPATH=$src/tests/support $PY - signed.fdf sig.der signed.bin <<'PYEOF' || bad "sign: no byte range"
import re, sys
from der_value import der_element
d = open(sys.argv[1], "rb").read()
a, b, c, e = map(int, re.search(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)", d).groups())
open(sys.argv[3], "wb").write(d[a:a + b] + d[c:c + e])
open(sys.argv[2], "wb").write(der_element(bytes.fromhex(d[a + b:c].strip(b"<>").decode())))
PYEOF
openssl cms -verify -binary -inform DER -in sig.der -content signed.bin -CAfile signer-id.pem \
  -purpose any -out /dev/null >cms.log 2>&1 || bad "sign: openssl cms -verify: $(cat cms.log)"
export TARVIX_HOME=$work/home-sign-open
mkdir -p "$TARVIX_HOME"
printf 'dialog "rtkFDFOpenImportList"\n    snapshot\n    press %s\n' "'canB'" >open-signed.script
out=$("$tarvix" open signed.fdf --script open-signed.script --trust signer-id.pem \
  --snapshots "$work/shots-signed" 2>&1) || bad "sign: opening the FDF: $out"
grep -q ">The signature by Cora Sole is<" "$work"/shots-signed/*.svg || bad "sign: the FDF's signature is not valid"
[ $failed -eq 0 ] && echo "ok: an FDF signed on the Sign page validates, by openssl and by its import dialog"
exit $fail
