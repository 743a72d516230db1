#!/usr/bin/env bash
# The two forms of the digital-ID dialog, through security.importSettings with the simplified
# form allowed (tarvix js), each case in a fresh profile, from settings files made with pikepdf
# and certified by tarvix sign --certify 2.  One soft-token ID (an ArcotID wallet) is described
# alone with "rmbr" shown and ticked: the picture and the dialog's records say so, and Yes with
# the box ticked stores the wallet byte-equal with mode 0600 in a 0700 "ArcotIDs" folder, while
# the box cleared installs it for the session only (no file).  One digital-ID file is described
# alone without the box, with the certification's status text and icon, and its properties
# button shows the signature properties.  Two digital-ID files are listed, two rows and no box,
# and both land cmp-equal with mode 0600 in "DigitalIDs", where openssl opens them.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
# The soft-token folders of the user's home stay inside the test.
export HOME=$work

self_signed_id "Settings Maker"
for who in cora dana; do
  {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout $who.key -out $who.pem -days 9 -subj /CN=$who &&
      openssl pkcs12 -export -legacy -in $who.pem -inkey $who.key -passout pass:$who-pass -out $who.p12
  } >pki.log 2>&1 || { cat pki.log; echo "FAIL: the digital ID $who"; exit 1; }
done
cp "$src/Common/ArcotCrypto/Tests/testdata/bob-1025.aid" bob.aid
# settings NAME ID...: NAME.pdf carrying the IDs, certified.
settings() {
  local name=$1
  shift
  $PY "$src/tests/e2e/settings/make-settings-file.py" "$1" "$name-plain.pdf" "${@:2}" ||
    { echo "FAIL: pikepdf made no settings file $name"; exit 1; }
  "$tarvix" sign "$name-plain.pdf" -o "$name.pdf" --id signer.p12 --password-file password \
    --certify 2 >sign.log 2>&1 || { cat sign.log; echo "FAIL: the certification of $name"; exit 1; }
  echo "console.println(\"installed \" + security.importSettings(this, \"$name.pdf\", true));" >$name.js
}
settings arcot bob.aid
settings one cora.p12
settings two cora.p12 dana.p12

# run CASE FILE ANSWER SCRIPT: tarvix js in a fresh profile with pictures in CASE/, which
# answers ANSWER; the profile stays for the checks (in $home).
run() {
  local name=$1 file=$2 answer=$3 out s
  home=$work/home-$name
  mkdir -p "$home" "$name"
  out=$(TARVIX_HOME=$home "$tarvix" js "$file.pdf" "$file.js" --script "$4" --snapshots "$name" 2>&1)
  s=$?
  [ $s -eq 0 ] || bad "$name: status $s: $out"
  has "$out" "installed $answer" || bad "$name: the answer is not $answer: $out"
}
# shown CASE ITEM: the pictures of CASE show the item (named as pictures quote it); ticked CASE
# ITEM: with a mark.
picture() { cat "$1"/*.svg 2>/dev/null; }
shown() { picture "$1" | grep -q "data-id=\"&apos;$2&apos;\""; }
ticked() { picture "$1" | tr '\n' ' ' | grep -Eq "data-id=\"&apos;$2&apos;\"[^>]*>(<[^g][^>]*>|</[^g][^>]*>)*<text[^>]*class=\"mark\""; }
mode() { stat -c %a "$1"; }
questions='alert "not trusted"
    press 1
alert "install the settings anyway"
    press 1'

# One soft-token ID: the single form, "rmbr" ticked; Yes keeps the wallet as a file.
failed=0
cat >arcot.script <<EOS
dialog "rtkImportSecuritySettingsDigitalIDs"
    snapshot
    dump "$work/arcot.records"
    press 1
$questions
EOS
run arcot arcot 1 arcot.script
shown arcot rmbr || bad "arcot: the picture shows no \"rmbr\""
ticked arcot rmbr || bad "arcot: \"rmbr\" is not ticked"
shown arcot dIDs && bad "arcot: the single form shows the list"
grep -q "^item	msg1	Bob  (Org2)$" arcot.records || bad "arcot: the name: $(cat arcot.records)"
grep -q "^item	msg2	https://ids.example.org/arcot$" arcot.records ||
  bad "arcot: the issuer: $(cat arcot.records)"
wallets=$(find "$home" -type d -name ArcotIDs | head -1)
[ -n "$wallets" ] && [ "$(mode "$wallets")" = 700 ] || bad "arcot: the folder: '$wallets'"
stored=$(find "$home" -name '*.aid' -type f)
[ "$(echo "$stored" | grep -c .)" = 1 ] && cmp -s "$stored" bob.aid ||
  bad "arcot: the stored wallet: '$stored'"
[ -n "$stored" ] && [ "$(mode "$stored")" = 600 ] || bad "arcot: the wallet's mode"
[ $failed -eq 0 ] && echo "ok: one soft-token ID shows the single form with \"rmbr\" ticked and is stored"

# The box cleared: installed, no file.
failed=0
cat >forget.script <<EOS
dialog "rtkImportSecuritySettingsDigitalIDs"
    untick 'rmbr'
    press 1
$questions
EOS
run forget arcot 1 forget.script
[ -z "$(find "$home" -name '*.aid')" ] || bad "forget: a wallet file was stored"
[ $failed -eq 0 ] && echo "ok: with \"rmbr\" cleared the soft-token ID is not stored"

# One digital-ID file: the single form without the box.
failed=0
cat >one.script <<EOS
dialog "rtkImportSecuritySettingsDigitalIDs"
    snapshot
    dump "$work/one.records"
    press 2
EOS
run one one -1 one.script
shown one rmbr && bad "one: the box of a soft-token ID is shown"
shown one dIDs && bad "one: the single form shows the list"
grep -q "^item	msg1	cora.p12$" one.records || bad "one: the file name: $(cat one.records)"
# The certification's status: its text, the signature plug-in's icon, the properties button.
grep -q "^item	cTxt	The certifier is not trusted.$" one.records || bad "one: the status: $(cat one.records)"
picture one | tr '\n' ' ' | grep -Eq "data-id=\"&apos;cStt&apos;\"[^>]*>(<[^g][^>]*>|</[^g][^>]*>)*<g class=\"icon\" data-name=\"A_SecurityUnknown_Sm_N.png\"" ||
  bad "one: the status icon"
[ -z "$(find "$home" -name 'cora.p12*')" ] || bad "one: No wrote a file"
[ $failed -eq 0 ] && echo "ok: one digital-ID file shows the single form without \"rmbr\""

# The properties button shows the certification's properties, then the dialog goes on.
failed=0
cat >props.script <<EOS
dialog "rtkImportSecuritySettingsDigitalIDs"
    press 'cPrp'
    press 2
dialog "Signature Properties"
    snapshot
    press "Close"
EOS
run props one -1 props.script
picture props | grep -q 'data-dialog="Signature Properties"' || bad "props: no signature properties shown"
[ $failed -eq 0 ] && echo "ok: the properties button shows the certification's properties"

# Two digital-ID files: the list, both installed.
failed=0
cat >two.script <<EOS
dialog "rtkImportSecuritySettingsDigitalIDs"
    snapshot
    dump 'dIDs' "$work/two.rows"
    press 1
$questions
dialog "#20119"
    type 'cpwd' "cora-pass"
    press 1
dialog "#20119"
    type 'cpwd' "dana-pass"
    press 1
EOS
run two two 2 two.script
shown two dIDs || bad "two: the picture shows no list"
shown two rmbr && bad "two: the list form shows \"rmbr\""
[ "$(grep -c . two.rows)" = 2 ] && grep -q "cora.p12" two.rows && grep -q "dana.p12" two.rows ||
  bad "two: the rows: $(cat two.rows)"
ids=$(find "$home" -type d -name DigitalIDs | head -1)
for who in cora dana; do
  landed=$ids/$who.p12
  cmp -s "$landed" $who.p12 || bad "two: $who.p12 did not land byte-equal in '$ids'"
  [ -f "$landed" ] && [ "$(mode "$landed")" = 600 ] || bad "two: the mode of $who.p12"
  openssl pkcs12 -info -noout -legacy -passin pass:$who-pass -in "$landed" >/dev/null 2>&1 ||
    bad "two: openssl does not open $who.p12"
done
[ $failed -eq 0 ] && echo "ok: two digital-ID files are listed and both land in DigitalIDs"

for typed in cora-pass dana-pass; do
  holds_secret "$typed" "$work"/home-* && bad "a profile holds the typed password $typed"
done
exit $fail
