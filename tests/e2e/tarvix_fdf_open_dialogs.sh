#!/usr/bin/env bash
# tarvix open over FDFs that ask for the user's contact or carry contacts (made by
# fdfopen/make-fdfopen.py), a fresh profile and a fresh copy of the FDF per case, a picture of
# every dialog kept in the test's folder of the build for review: the layout by what the FDF holds (request only,
# import only, both, the list), the sender's name as one line, OK before the reply asking
# (Resume keeps the dialog), the e-mail reply without the mail service (the save-as alert once,
# its box remembered by the next run, which saves the file), the reply by mail (the address and
# the contact FDF, read by pikepdf), by URL (one post to the HTTP peer; "file:", "javascript:"
# and "ftp:" reaching nobody, the request left unanswered), the dialog again for the import
# after the request was answered, a directory-settings request nobody exports, the import list
# (OK does nothing until imported, the book then holding the contacts by qpdf --json=2, "canB"
# closing with nothing imported), and a signed FDF: its signer from the validation, "sigB"
# showing its properties, the trust box enabled only for a valid signature, and the signer's
# trust passed on only when ticked.
set -u
tarvix=$1 src=$2 keep=${3:-}
. "$src/tests/e2e/sign-common.sh"

strings=$src/bundle/Resources/strings.txt
text() { awk -F'\t' -v n="$1" '$2 == n { print $3 }' "$strings" | sed 's/\\s/ /g'; }
free_port() { $PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_port() { for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $1))" 2>/dev/null && return; sleep 0.1; done; }

# The user's digital ID (Ann Signer, who also signs the signed FDF) and two contacts.
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout signer.key -out signer.pem -days 30 \
    -subj "/CN=Ann Signer/emailAddress=ann@example.org" \
    -addext "keyUsage=critical,digitalSignature,nonRepudiation" &&
    openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -name "Ann Signer" \
      -passout pass:signer-pass -out signer.p12 &&
    for c in Carl Dora; do
      openssl req -x509 -newkey rsa:2048 -nodes -keyout $c.key -out $c.pem -days 30 \
        -subj "/CN=$c Contact" && openssl x509 -in $c.pem -outform DER -out $c.der || exit 1
    done
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the certificates"; exit 1; }
printf 'signer-pass\n' >password
chmod 600 password
blank_pdf doc.pdf

[ -n "$keep" ] && rm -rf "$keep" && mkdir -p "$keep"
port=$(free_port)
mkdir peer
(cd peer && exec $PY "$src/tests/support/revocation/http_peer.py" "$port" >peer.log 2>&1) &
peer=$!
trap 'kill $peer 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
wait_port "$port"
$PY "$src/tests/e2e/fdfopen/make-fdfopen.py" fdfs Carl.der Dora.der "http://127.0.0.1:$port/echo" \
  signer.pem signer.key || { echo "FAIL: the FDF fixtures"; exit 1; }

# case NAME FDF SCRIPT [OPTIONS...]: a fresh profile (with the user's ID when $withID is set),
# a copy of the FDF, the run; status in $s, standard error in $err, pictures in $case/.
case_dir=
run() {
  local name=$1 fdf=$2 script=$3
  shift 3
  failed=0
  case_dir=$work/cases/${name// /-}
  rm -rf "$case_dir"
  mkdir -p "$case_dir/pictures"
  export TARVIX_HOME=$case_dir/home
  if [ -n "${withID:-}" ] && [ ! -e "$case_dir/home" ]; then
    "$tarvix" sign doc.pdf -o "$case_dir/signed.pdf" --id signer.p12 --password-file password \
      >"$case_dir/sign.log" 2>&1 || bad "$name: the ID: $(cat "$case_dir/sign.log")"
  fi
  again "$name" "$fdf" "$script" "$@"
}
# The same in the case's profile as it is.
again() {
  local name=$1 fdf=$2 script=$3
  shift 3
  cp "fdfs/$fdf" "$case_dir/$fdf"
  printf '%b' "$script" >"$case_dir/case.script"
  (cd "$case_dir" && "$tarvix" open "$fdf" --script case.script --snapshots pictures "$@" \
    >out 2>err)
  s=$?
  err=$(cat "$case_dir/err")
  if [ -n "$keep" ]; then
    mkdir -p "$keep/${name// /-}" && cp "$case_dir"/pictures/*.svg "$keep/${name// /-}/" 2>/dev/null
  fi
}
ok() { [ $failed = 0 ] && echo "ok: $1"; }
pictures() { cat "$case_dir"/pictures/*.svg 2>/dev/null; }
has_item() { pictures | grep -q "data-id=\"&apos;$1&apos;\""; }
disabled() { pictures | grep -q "data-id=\"&apos;$1&apos;\" data-type=\"[^\"]*\" data-disabled"; }
dumped() { cat "$case_dir/$1" 2>/dev/null; }

warning="alert \"$(text IDS_ExportEMailWarning)\"\n"
chooser='dialog "Export Digital IDs"\n    select '"'cred'"' "Ann Signer <ann@example.org>"\n    press default\n'

# The layout follows what the FDF holds; the sender is one line.
while IFS='|' read -r fdf layout with without asks; do
  after=
  [ "$asks" = asks ] && after="${warning}    press 1\n"
  run "layout $layout" "$fdf" "dialog \"#$layout\"\n    snapshot\n    dump 'or1T' \"or1T\"\n    press 1\n$after"
  [ $s = 0 ] || bad "layout $layout: status $s: $err"
  [ "$(dumped or1T)" = "Ann Sender" ] || bad "layout $layout: the sender: $(dumped or1T)"
  for i in $with; do has_item "$i" || bad "layout $layout: no $i"; done
  for i in $without; do has_item "$i" && bad "layout $layout: $i is there"; done
  ok "$fdf opens $layout"
done <<EOF
request-mail.fdf|20222|expB expT|impB impT|asks
import-one.fdf|20221|impB impT|expB expT|
both.fdf|20219|expB expT impB impT||asks
EOF

# OK before the reply asks; Resume keeps the dialog, "Do Not Send" closes it.
run "ok asks" request-mail.fdf "dialog \"#20222\"\n    press 1\n    snapshot\n    press 1\n${warning}    press 2\n${warning}    press 1\n"
[ $s = 0 ] || bad "ok asks: status $s: $err"
[ "$(ls "$case_dir/pictures" | wc -l)" -ge 2 ] || bad "ok asks: the dialog was not kept open"
ok "OK before the reply asks, Resume keeps the dialog"

# Without the mail service: the alert once, its ticked box remembered; the next run saves.
nomail="alert \"$(text IDS_FDFExport_SendMailNotAvailable)\"\n    tick\n    press 1\n"
withID=1 run "no mail" request-mail.fdf "dialog \"#20222\"\n    press 'expB'\n    press 1\n${nomail}${chooser}file \"save\"\n    cancel\n${warning}    press 1\n" --without SendMail
[ $s = 0 ] || bad "no mail, first run: status $s: $err"
# The contact typed when signing is kept in the profile, and the reply reads it.
"$tarvix" prefs set --bool Security RizOre AllowOtherInfoWhenSigning true >/dev/null &&
  printf 'dialog "rtkGetSigningParams"\n    type %s "+49 30 1234"\n    type %s "signer-pass"\n    press "Sign"\n' \
    "'oiCI'" "'idPW'" >"$case_dir/contact.script" &&
  "$tarvix" sign doc.pdf -o "$case_dir/contact.pdf" --rect 1:72,600,272,650 \
    --script "$case_dir/contact.script" >"$case_dir/contact.log" 2>&1 ||
  bad "no mail: the contact typed when signing: $(cat "$case_dir/contact.log")"
saved=$case_dir/reply.fdf
done_alert="alert \"$(text IDS_ExportToFileDone | sed 's/%s.*//')\"\n    press 1\n"
again "no mail" request-mail.fdf "dialog \"#20222\"\n    press 'expB'\n    press 1\n${chooser}file \"save\"\n    choose \"$saved\"\n${done_alert}" --without SendMail
[ $s = 0 ] || bad "no mail, second run: status $s: $err"
got=$($PY -c 'import pikepdf, sys; q = pikepdf.open(sys.argv[1]).Root.FDF.Qvk; print(str(q.PacketID), len(q.Import))' "$saved" 2>&1)
[ "$got" = "packet-7 1" ] || bad "no mail: the saved reply: $got"
ok "without SendMail the alert shows once and the next run saves the reply"

# By mail: the request's address and the user's contact FDF.
mkdir -p mail mail-tmp
TMPDIR=$work/mail-tmp withID=1 run "mail" request-mail.fdf "dialog \"#20222\"\n    press 'expB'\n    press 1\n${chooser}dialog \"rtkDataRequest\"\n    snapshot\n    press 1\n" --mail-dir "$work/mail"
[ $s = 0 ] || bad "mail: status $s: $err"
json=$(cat "$work"/mail/mail-*.json 2>/dev/null)
has "$json" '"to": "reply@example.org"' || bad "mail: the mail: $json"
attachment=$(ls "$work"/mail/*.fdf 2>/dev/null | head -1)
openssl x509 -in signer.pem -outform DER -out signer.der
got=$($PY -c 'import pikepdf, sys; q = pikepdf.open(sys.argv[1]).Root.FDF.Qvk; print(str(q.PacketID)); open(sys.argv[2], "wb").write(bytes(q.Import[0].Certs[0]))' "$attachment" "$case_dir/sent.der" 2>&1)
[ "$got" = "packet-7" ] || bad "mail: the attachment: $got"
cmp -s "$case_dir/sent.der" signer.der || bad "mail: the attachment does not carry the user's certificate"
# The attachment's private folder goes with it.
[ -z "$(ls -A "$work/mail-tmp")" ] || bad "mail: left in the temporary folder: $(ls -A "$work/mail-tmp")"
ok "the reply by mail carries the user's contact to the request's address"

# By URL: one post to the peer; "file:", "javascript:" and "ftp:" reach nobody and leave the
# request unanswered, so OK asks and the FDF stays.
https="alert \"$(text IDS_HTTPSWarning)\"\n    press 1\n"
sent="alert \"$(text IDS_FDFREQUEST_SUCCEEDED)\"\n    press 1\n"
evil="alert \"$(text IDS_FDFREQUEST_EVIL)\"\n    press 1\n"
withID=1 run "url" request-url.fdf "dialog \"#20222\"\n    press 'expB'\n    press 1\n${chooser}${https}${sent}" --online
[ $s = 0 ] || bad "url: status $s: $err"
[ "$(grep -c '^POST /echo' peer/requests.log 2>/dev/null)" = 1 ] || bad "url: posts: $(cat peer/requests.log 2>/dev/null)"
body=$(cat peer/last-body 2>/dev/null)
has "$body" "orvq_packetID=packet-7" || bad "url: the fields: $body"
has "$body" "orvq_chex0=$(xxd -p -u signer.der | tr -d '\n')" || bad "url: the certificate is not posted"
ok "the reply by URL posts once"
for f in request-file-url.fdf request-js-url.fdf request-ftp-url.fdf; do
  before=$(cat peer/requests.log 2>/dev/null | wc -l)
  withID=1 run "$f" "$f" "dialog \"#20222\"\n    press 'expB'\n    press 1\n${chooser}${evil}${warning}    press 1\n" --online
  [ $s = 0 ] || bad "$f: status $s: $err"
  [ "$(cat peer/requests.log 2>/dev/null | wc -l)" = "$before" ] || bad "$f: the peer was asked"
  grep -q removed "$case_dir/out" && bad "$f: the FDF was removed"
  [ -e "$case_dir/$f" ] || bad "$f: the FDF is gone"
  ok "$f reaches no peer and the request stays unanswered"
done

# A request for directory settings: nobody exports them here, the request stays unanswered.
run "dirsettings" request-dirsettings.fdf "dialog \"#20222\"\n    press 'expB'\n    press 1\ndialog \"Error\"\n    press \"OK\"\n${warning}    press 1\n"
[ $s = 0 ] || bad "dirsettings: status $s: $err"
pictures | grep -qF "$(text IDS_ErrFeatureNotSupported)" || bad "dirsettings: the error does not say why"
ok "a directory-settings request is not answered"

# A malformed request is refused before any dialog.
run "malformed" request-malformed.fdf 'dialog "Error"\n    press "OK"\n'
[ $s = 0 ] || bad "malformed: status $s: $err"
has_item expB && bad "malformed: the request dialog was shown"
ok "a malformed request is refused"

# The import list: OK does nothing before the import; "canB" closes with nothing imported.
book() { qpdf --json=2 "$(find "$TARVIX_HOME" -name addressbook.tarvdata | head -1)" 2>/dev/null; }
# The contacts of the book whose certificates are Carl's and Dora's.
contacts() {
  book | $PY -c '
import json, sys
objs = json.load(sys.stdin)["qpdf"][1]
certs = {v["value"]["/Cert"][2:] for v in objs.values()
         if isinstance(v, dict) and isinstance(v.get("value"), dict) and "/Cert" in v["value"]}
print(" ".join(n for n in sys.argv[1:] if open(n + ".der", "rb").read().hex() in certs))' Carl Dora
}
run "list cancelled" import-two.fdf "dialog \"#20220\"\n    snapshot\n    dump 'list' \"list\"\n    dump 'or3T' \"status\"\n    press 1\n    press 'canB'\n"
[ $s = 0 ] || bad "list cancelled: status $s: $err"
[ "$(dumped list | cut -f2 | tr '\n' ' ')" = "Carl Contact Dora Contact " ] || bad "list: the rows: $(dumped list)"
[ "$(dumped status)" = "$(text IDS_NotSigned)" ] || bad "unsigned: the status: $(dumped status)"
disabled sigB || bad "unsigned: sigB is enabled"
disabled trCB || bad "unsigned: trCB is enabled"
[ -z "$(contacts)" ] || bad "list cancelled: imported: $(contacts)"
ok "OK does nothing before the import, canB imports nothing; unsigned shows IDS_NotSigned"
run "list imported" import-two.fdf "dialog \"#20220\"\n    press 'impB'\ndialog \"rtkChooseContacts\"\n    press 1\ndialog \"rtkImportLog\"\n    press 1\n"
[ $s = 0 ] || bad "list imported: status $s: $err"
[ "$(contacts)" = "Carl Dora" ] || bad "list imported: the book: $(contacts)"
ok "impB imports the contacts into the book"
run "one imported" import-one.fdf "dialog \"#20221\"\n    press 'impB'\n    press 1\ndialog \"Import Contact Settings\"\n    press 1\ndialog \"rtkImportLog\"\n    press 1\n"
[ $s = 0 ] || bad "one imported: status $s: $err"
[ "$(contacts)" = "Carl" ] || bad "one imported: the book: $(contacts)"
ok "impB of the request dialog imports its one contact"

# The request answered and the contact still to import: the dialog comes again with the import
# part only; once imported the FDF is done with. OK there without importing ends it as it is.
mkdir -p mail-both
withID=1 run "answered then imported" both.fdf "dialog \"#20219\"\n    press 'expB'\n    press 1\n${chooser}dialog \"rtkDataRequest\"\n    press 1\ndialog \"#20221\"\n    snapshot\n    press 'impB'\n    press 1\ndialog \"Import Contact Settings\"\n    press 1\ndialog \"rtkImportLog\"\n    press 1\n" --mail-dir "$work/mail-both"
[ $s = 0 ] || bad "answered then imported: status $s: $err"
[ "$(ls "$work"/mail-both/mail-*.json 2>/dev/null | wc -l)" = 1 ] || bad "answered then imported: mails: $(ls "$work/mail-both")"
[ "$(contacts)" = "Carl" ] || bad "answered then imported: the book: $(contacts)"
grep -q removed "$case_dir/out" || bad "answered then imported: the FDF was kept: $(cat "$case_dir/out")"
mkdir -p mail-left
withID=1 run "answered, import left" both.fdf "dialog \"#20219\"\n    press 'expB'\n    press 1\n${chooser}dialog \"rtkDataRequest\"\n    press 1\ndialog \"#20221\"\n    press 1\n" --mail-dir "$work/mail-left"
[ $s = 0 ] || bad "answered, import left: status $s: $err"
[ -z "$(contacts)" ] || bad "answered, import left: imported: $(contacts)"
[ -e "$case_dir/both.fdf" ] || bad "answered, import left: the FDF is gone"
ok "a request answered brings the dialog back for the import still to do"

# A signed FDF: the signer from the validation, trCB by the signature's state, and the trust
# the entries carry (34) kept only when the box is ticked (else 32: inherited).
trusts() {
  book | $PY -c '
import json, sys
objs = json.load(sys.stdin)["qpdf"][1]
print(" ".join(str(v["value"]["/Trust"]) for v in objs.values() if isinstance(v, dict)
               and isinstance(v.get("value"), dict) and v["value"].get("/ID", 0) > 1002
               and "/Cert" in v["value"]))'
}
run "signed unknown" import-two-signed.fdf "dialog \"#20220\"\n    snapshot\n    dump 'or1T' \"or1T\"\n    press 'canB'\n"
[ $s = 0 ] || bad "signed unknown: status $s: $err"
[ "$(dumped or1T)" = "Ann Signer" ] || bad "signed: the sender: $(dumped or1T)"
disabled trCB || bad "signed, validity unknown: trCB is enabled"
disabled sigB && bad "signed: sigB is disabled"
ok "a signed FDF names its signer; a signature of unknown validity disables trCB"
# A signature naming a handler nobody registered is validated by the one handler that can.
run "signed elsewhere" import-two-signed-elsewhere.fdf "dialog \"#20220\"\n    dump 'or1T' \"or1T\"\n    press 'sigB'\n    dump 'or3T' \"status\"\n    press 'canB'\ndialog \"Signature Properties\"\n    press \"Close\"\n" --trust "$work/signer.pem"
[ $s = 0 ] || bad "signed elsewhere: status $s: $err"
[ "$(dumped or1T)" = "Ann Signer" ] || bad "signed elsewhere: the sender: $(dumped or1T)"
has "$(dumped status)" "is valid" || bad "signed elsewhere: the status: $(dumped status)"
ok "a signature naming an unknown handler is validated by the handler chosen for it"
# "sigB" shows the signature's properties, and the status is shown again after them.
run "signed properties" import-two-signed.fdf "dialog \"#20220\"\n    press 'sigB'\n    dump 'or3T' \"status\"\n    press 'canB'\ndialog \"Signature Properties\"\n    press \"Close\"\n" --trust "$work/signer.pem"
[ $s = 0 ] || bad "signed properties: status $s: $err"
has "$(dumped status)" "is valid" || bad "signed properties: the status after them: $(dumped status)"
ok "sigB shows the signature's properties"
while IFS='|' read -r action trust; do
  run "signed $action" import-two-signed.fdf "dialog \"#20220\"\n    snapshot\n    $action 'trCB'\n    press 'impB'\ndialog \"rtkChooseContacts\"\n    press 1\ndialog \"rtkImportLog\"\n    press 1\n" --trust "$work/signer.pem"
  [ $s = 0 ] || bad "signed $action: status $s: $err"
  disabled trCB && bad "signed valid: trCB is disabled"
  [ "$(trusts)" = "$trust" ] || bad "signed $action: the trust: $(trusts)"
  ok "a valid signature enables trCB; $action gives the trust $trust"
done <<EOF
tick|34 34
untick|32 32
EOF

exit $fail
