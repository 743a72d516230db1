#!/usr/bin/env bash
# The digital-ID list's Export in the security console (tarvix open): a self-signed ID made by
# the add-ID wizard of tarvix sign, whose signing dialog stored the contact information, is
# exported as the user's own contact.  The FDF (qpdf --json=2) carries the identity's e-mail
# (the profile's identity item 3), and its one /Import item the contact information, the
# certificate's common name and the certificate itself (cmp-equal to openssl's DER of the
# file).  Without contact information and identity e-mail neither key is written.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

pass=export-pass-52
cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf
"$tarvix" prefs set --bool Security RizOre AllowOtherInfoWhenSigning true >/dev/null ||
  bad "prefs set AllowOtherInfoWhenSigning"
cat >make.script <<EOS
dialog "rtkGetSigningParams"
    type 'oiCI' "Room 4, Desk 2"
    type 'idPW' "$pass"
    press "Sign"
EOS
wizard_id_script "$work/cora.p12" "$pass" | sed 1,2d >>make.script
out=$("$tarvix" sign form.pdf -o made.pdf --script make.script 2>&1) || bad "the ID and the contact information: $out"
openssl pkcs12 -in cora.p12 -legacy -nokeys -clcerts -passin "pass:$pass" 2>/dev/null |
  openssl x509 -outform DER -out cora.der 2>/dev/null || bad "openssl does not read cora.p12"

# The console's export of the ID, saved to $1.
export_id() {
  cat >export.script <<EOS
menu "qvkline:UserSettings"
window "SecurityConsole"
    select "Digital IDs"
    tool "SCCredListHandler:ToolBar" "SCCredListHandler:Export"
    close
dialog "rtkFDFExportOptions"
    press 1
file "save"
    choose "$work/$1"
alert "The contact information was saved."
    press 1
EOS
  out=$("$tarvix" open --script export.script 2>&1) || bad "$1: $out"
}
# EMail of the Qvk dictionary, then ContactInfo and cn of the one import item; its certificate
# into $1.der.
contact() {
  $PY -c 'import sys
sys.path.insert(0, sys.argv[1])
from fdf_qvk import load
v, qvk = load(sys.argv[2])
items = [v(i) for i in v(qvk["/Import"])]
item = items[0]
print(len(items), v(qvk.get("/EMail", "-")), v(item.get("/ContactInfo", "-")), v(item["/cn"]))
open(sys.argv[2] + ".der", "wb").write(bytes.fromhex(v(v(item["/Certs"])[0])[2:]))' \
    "$src/tests/e2e" "$1" 2>&1
}

printf '3\t%s\n' "$(printf 'cora.mail@example.org' | od -An -tx1 | tr -d ' \n')" >"$TARVIX_HOME/identity"
export_id own.fdf
got=$(contact own.fdf)
[ "$got" = "1 u:cora.mail@example.org u:Room 4, Desk 2 u:Cora Sole" ] || bad "the contact: $got"
cmp -s own.fdf.der cora.der || bad "the exported certificate is not the ID's"
[ $failed -eq 0 ] && echo "ok: the ID's contact carries the identity's e-mail and the contact information"

failed=0
rm -f "$TARVIX_HOME/identity"
"$tarvix" prefs set Security RizOre ContactInfo "" >/dev/null || bad "prefs set ContactInfo"
export_id bare.fdf
got=$(contact bare.fdf)
[ "$got" = "1 - - u:Cora Sole" ] || bad "without contact information and e-mail: $got"
[ $failed -eq 0 ] && echo "ok: without contact information and e-mail neither key is written"
exit $fail
