#!/usr/bin/env bash
# tarvix open of an FDF of one signing server, against the roaming test peer's signing-server
# mode: "Import Data" confirmed, the add-account wizard answered with the name "Work" and the
# PLAIN login leaves the account in the profile (tarvix prefs get), and tarvix sign --id
# rc:Work then signs on the server (qpdf, pikepdf with openssl cms over the ranges and the
# peer's CA); cancelling the wizard stores nothing and the import reports that nothing was
# imported.  The console's Export writes the account as an FDF that another profile imports
# through the same wizard.  The server page's refusals through the wizard: a name in use (its alert naming
# it; the address typed with credentials is recorded first in the recent list, once, without
# them), an emptied address, and an empty name with the URL u while u and u1 exist, which
# names the new account u12.  No password or assertion is in the profile, the runs' output or the
# pictures, raw or in Base64.
set -u
tarvix=$1 src=$2 nsmap=$3
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/roaming-common.sh"
BOB_PW=bob-pass-$RANDOM$RANDOM CAROL_PW=carol-pass-$RANDOM$RANDOM DAVE_PW=dave-pass-$RANDOM$RANDOM
printf 'bob %s\ncarol %s\ndave %s\n' "$BOB_PW" "$CAROL_PW" "$DAVE_PW" >>"$keys/users"
start_peer
blank_pdf in.pdf

# fdf FILE NAME: an FDF of one "Tqrv" server, the peer, under that name.
fdf() {
  $PY - "$src/QvkHandler/engine/Tests/testdata/fdf" "$1" "$2" "$url" <<'EOF' || { echo "FAIL: the FDF $1"; exit 1; }
import sys
sys.path.insert(0, sys.argv[1])
from raw_fdf import raw_fdf
def literal(t):
    return "(" + t.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"
server = "<< /Name %s /Attr << /URL %s >> >>" % (literal(sys.argv[3]), literal(sys.argv[4]))
with open(sys.argv[2], "wb") as f:
    f.write(raw_fdf(["<< /FDF 2 0 R >>", "<< /Qvk 3 0 R >>",
                     "<< /Type /Qvk /Ff 1 /V %d /R %d /Name (Server Admin) /Tqrv [ %s ] >>"
                     % (0x40009, 0x20016, server)]))
EOF
}
fdf work.fdf "Roaming"
fdf unnamed.fdf ""

imported='alert "The data was imported."\n    press 1\n'
not_imported='alert "The data could not be imported."\n    press 1\n'
# open CASE FDF SCRIPT: a copy of the FDF opened under the script in the current profile;
# $s, $out (standard output and error), pictures in pics/CASE.
open_fdf() {
  local name=$1 file=$2
  mkdir -p "pics/$name"
  cp "$file" "case-$file"
  printf '%b' "$3" >"$name.script"
  out=$("$tarvix" open "case-$file" --online --script "$name.script" --snapshots "pics/$name" 2>&1); s=$?
  printf '%s\n' "$out" >"$name.out"
  rm -f "case-$file"
  has "$out" "never used" && bad "$name: answers not used: $out"
  has "$out" "unexpected" && bad "$name: an unexpected dialog: $out"
}
listing() { "$tarvix" prefs get Security QvkHandler RCV2 2>&1; }
# login USER PASSWORD: the plain-login page answered, then the finish page.
login() { printf '%s' "    type 'user' \"$1\"\n    type 'pswd' \"$2\"\n    press 'wzNX'\n    snapshot\n    press 'wzNX'\n"; }

# Cancelling the wizard: nothing stored, nothing imported.
failed=0
open_fdf cancel work.fdf "dialog \"Import Data\"\n    press 1\ndialog \"#20142\"\n    snapshot\n    press 'wzCN'\n$not_imported"
[ $s -eq 0 ] || bad "cancel: status $s: $out"
has "$(listing)" "ServerURL" && bad "cancel: an account was stored: $(listing)"
grep -q "$url" pics/cancel/*.svg 2>/dev/null || bad "cancel: the wizard did not show the FDF's address"
[ $failed -eq 0 ] && echo "ok: a cancelled wizard stores nothing and imports nothing"

# The account named "Work" through the wizard, then a signing with it in a new process.
failed=0
open_fdf work work.fdf "dialog \"Import Data\"\n    press 1\ndialog \"#20142\"\n    type 'name' \"Work\"\n    press 'wzNX'\n$(login alice "$PW")$imported"
[ $s -eq 0 ] || bad "work: status $s: $out"
l=$(listing)
for key in "ServerURL (text) $url" "FriendlyName (text) Work" "SASL_Mechanism (text) PLAIN" \
  "SASL_UserName (text) alice" "SAML_Name_Value (text) alice" "Credentials (cab)" "0 (binary)" \
  "1 (binary)" "SAML_Assertion (cab)" "EncryptedData (binary)" "IV (binary)" "RecentServerURLs"; do
  has "$l" "$key" || bad "work: no \"$key\": $l"
done
grep -q "alice" pics/work/*.svg 2>/dev/null || bad "work: the finish page does not list alice's ID"
logins=$(grep -c '"element": "SASLRequest"' "$keys/requests.jsonl")
out=$("$tarvix" sign in.pdf -o out.pdf --id rc:Work 2>&1); s=$?
[ $s -eq 0 ] || bad "sign: status $s: $out"
printf '%s\n' "$out" >sign.out
qpdf --check out.pdf >qpdf.log 2>&1 || bad "sign: qpdf --check: $(tail -3 qpdf.log)"
why=$($PY "$src/tests/e2e/sign-check.py" out.pdf Signature1 "$work" subfilter=orvq.pkcs7.detached) || bad "sign: $why"
openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile "$keys/ca.pem" \
  -purpose any -out /dev/null >cms.log 2>&1 || bad "sign: openssl cms -verify: $(cat cms.log)"
[ "$(grep -c '"element": "SASLRequest"' "$keys/requests.jsonl")" = "$logins" ] ||
  bad "sign: the stored login was not used"
[ $failed -eq 0 ] && echo "ok: the FDF's server added through the wizard signs as rc:Work"

# The account list's Export in the security console writes the account as an FDF (qpdf
# --json=2) that tarvix open imports into another profile through the same wizard.
failed=0
cat >export.script <<EOS
menu "qvkline:UserSettings"
window "SecurityConsole"
    select "Roaming ID Accounts"
    tool "RCListHandler:ToolBar" "RCListHandler:Export"
    close
dialog "Export Roaming ID Server Settings"
    press 'wzNX'
    type 'name' "Tess Sender"
    type 'mail' "tess@example.org"
    press 'wzNX'
    press 'wzNX'
    press 'wzNX'
    press 'wzNX'
file "save"
    choose "$work/exported.fdf"
EOS
out=$("$tarvix" open --script export.script 2>&1) || bad "export: $out"
printf '%s\n' "$out" >export.out
[ -s exported.fdf ] || bad "export: no FDF was written: $out"
qvk=$($PY -c 'import sys
sys.path.insert(0, sys.argv[1])
from fdf_qvk import load
v, qvk = load(sys.argv[2])
servers = [v(e) for e in v(qvk["/Tqrv"])]
print(v(qvk["/PacketID"]), len(servers), v(servers[0]["/Name"]), v(v(servers[0]["/Attr"])["/URL"]), v(servers[0]["/SubType"]))' \
  "$src/tests/e2e" exported.fdf 2>&1)
has "$qvk" "u:qvkline:tqrvConfig:" || bad "export: the packet identifier: $qvk"
has "$qvk" " 1 u:Work u:$url /Orvane.Tqrv.v0" || bad "export: not the account: $qvk"
first_home=$TARVIX_HOME
export TARVIX_HOME=$work/other
mkdir -p "$TARVIX_HOME"
open_fdf back exported.fdf "dialog \"Import Data\"\n    press 1\ndialog \"#20142\"\n    press 'wzNX'\n$(login alice "$PW")$imported"
[ $s -eq 0 ] || bad "import back: status $s: $out"
has "$(listing)" "FriendlyName (text) Work" || bad "import back: no account Work: $(listing)"
export TARVIX_HOME=$first_home
[ $failed -eq 0 ] && echo "ok: the console exports the account as an FDF that another profile imports"

# A name in use: the page names it and stays; then the wizard is closed.
failed=0
# The address is typed with a user and password in it: the recent list keeps it once, first,
# without them.
typed=${url/:\/\//://ann:hunter22@}
open_fdf dupe work.fdf "dialog \"Import Data\"\n    press 1\ndialog \"#20142\"\n    type 'url ' \"$typed\"\n    type 'name' \"Work\"\n    press 'wzNX'\n    press 'wzCN'\nalert \"An account named Work already exists.\"\n    press 1\n$not_imported"
[ $s -eq 0 ] || bad "dupe: status $s: $out"
[ "$(listing | grep -c 'FriendlyName (text)')" = 1 ] || bad "dupe: another account was stored: $(listing)"
recent=$(listing | sed -n '/RecentServerURLs (cab)/,$p' | sed 's/^ *//')
[ "$(printf '%s\n' "$recent" | sed -n 2p)" = "0 (text) $url" ] || bad "dupe: the address is not first: $recent"
[ "$(printf '%s\n' "$recent" | grep -c "(text) $url\$")" = 1 ] || bad "dupe: the address is listed twice: $recent"
grep -rqa hunter22 "$TARVIX_HOME" && bad "dupe: the typed password is in the profile"
[ $failed -eq 0 ] && echo "ok: a name in use is refused"

# An emptied address: the page asks for one and stays.
failed=0
open_fdf empty work.fdf "dialog \"Import Data\"\n    press 1\ndialog \"#20142\"\n    type 'url ' \"\"\n    press 'wzNX'\n    press 'wzCN'\nalert \"Please enter the address\"\n    press 1\n$not_imported"
[ $s -eq 0 ] || bad "empty address: status $s: $out"
[ "$(listing | grep -c 'FriendlyName (text)')" = 1 ] || bad "empty address: an account was stored"
[ $failed -eq 0 ] && echo "ok: an empty address is refused"

# No name while accounts u and u1 exist: u12 (other users, so new subjects are stored).
failed=0
open_fdf u work.fdf "dialog \"Import Data\"\n    press 1\ndialog \"#20142\"\n    type 'name' \"$url\"\n    press 'wzNX'\n$(login bob "$BOB_PW")$imported"
open_fdf u1 work.fdf "dialog \"Import Data\"\n    press 1\ndialog \"#20142\"\n    type 'name' \"${url}1\"\n    press 'wzNX'\n$(login carol "$CAROL_PW")$imported"
open_fdf u12 unnamed.fdf "dialog \"Import Data\"\n    press 1\ndialog \"#20142\"\n    press 'wzNX'\n$(login dave "$DAVE_PW")$imported"
l=$(listing)
for name in "$url" "${url}1" "${url}12"; do
  printf '%s\n' "$l" | sed 's/^ *//' | grep -qxF "FriendlyName (text) $name" || bad "u12: no account named $name: $l"
done
[ "$(printf '%s\n' "$l" | grep -c 'FriendlyName (text)')" = 4 ] || bad "u12: not four accounts: $l"
[ $failed -eq 0 ] && echo "ok: an empty name is derived from the address"

# No secret in clear: the profile, the runs' output and the pictures.
failed=0
assertion=$(ls "$keys"/assertion-*.xml | head -1)
sigval=$(sed -n 's:.*<[a-z:]*SignatureValue>\([^<]*\)<.*:\1:p' "$assertion" | tr -d '\n' | head -c 40)
for secret in "$PW" "$BOB_PW" "$CAROL_PW" "$DAVE_PW" "$(printf '%s' "$PW" | base64 -w0)" "$sigval" \
  "$(base64 -w0 "$assertion" | head -c 60)" "AssertionID"; do
  [ -n "$secret" ] || continue
  grep -rqaF -- "$secret" "$TARVIX_HOME" "$work/other" && bad "a profile holds a secret"
  grep -qaF -- "$secret" ./*.out && bad "the output holds a secret"
  grep -rqaF -- "$secret" pics && bad "a picture holds a secret"
done
[ $failed -eq 0 ] && echo "ok: no password or assertion in clear"

exit $fail
