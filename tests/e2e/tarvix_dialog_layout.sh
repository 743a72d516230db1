#!/usr/bin/env bash
# The layout check (TARVIX_LAYOUT_CHECK) over the dialogs a person reads most, each in its main
# states, with their pictures kept in PICS for review: the validation alert of a signed form;
# Document Security of a certificate-encrypted document whose changes text is the longest;
# the security console with two digital-ID files and a roaming account, on each of those
# categories; the signing dialog after a reason was typed, and with an ID named "Name <e-mail>";
# the signature properties before and after validation, on each tab in turn, and the
# certificate viewer its Signer tab opens, on each of its tabs.  Every run ends with status 0
# and no layout fault, and the pictures show what was chosen and typed.
set -u
tarvix=$1 src=$2 nsmap=$3 pics=$4
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/roaming-common.sh"
export TARVIX_LAYOUT_CHECK=1
rm -rf "$pics" && mkdir -p "$pics" || exit 1
form=$src/RizOre/core/Tests/testdata/form.pdf

# run NAME COMMAND...: status 0 and no layout fault; the output in NAME.out.
run() {
  local name=$1
  shift
  out=$("$@" 2>&1)
  s=$?
  printf '%s\n' "$out" >"$name.out"
  [ $s -eq 0 ] || bad "$name: status $s: $out"
  has "$out" "layout of" && bad "$name: $out"
}
shows() { grep -q -- "$2" "$pics/$1"/*.svg 2>/dev/null || bad "$1: the pictures do not show \"$2\""; }
mkdir -p "$pics"/{alert,docsec,account,console,signing,email,props,validated,viewer}

# The validation alert of a form signed with a self-signed ID.
failed=0
self_signed_id "Layout Signer"
run sign "$tarvix" sign "$form" -o signed.pdf --id signer.p12 --password-file password --field Sig1
cp signer.pem layout-signer.pem
printf 'validate "Sig1"\ndialog "rtkValidateAlert"\n  snapshot\n  press '"'"'Okay'"'"'\n' >alert.script
run alert "$tarvix" open signed.pdf --script alert.script --snapshots "$pics/alert"
[ $failed -eq 0 ] && echo "ok: the validation alert holds its text above its buttons"

# Document Security: the changes text "Commenting, filling in form fields and signing"
# (permission code 45) on a line of its own.
failed=0
reader_id "Security Reader" reader-pass-3 reader-password
blank_pdf plain.pdf
run reader "$tarvix" sign plain.pdf -o first.pdf --id reader.p12 --password-file reader-password
run encrypt "$tarvix" encrypt plain.pdf -o enc.pdf --recipient reader.pem:45
cat >docsec.script <<'S'
dialog "Log In"
  type 'cpwd' "reader-pass-3"
  press default
document-security
dialog "rtkSecuritySettings"
  snapshot
  press 1
S
run docsec "$tarvix" open enc.pdf --script docsec.script --snapshots "$pics/docsec"
shows docsec ">Commenting, filling in form fields and signing<"
[ $failed -eq 0 ] && echo "ok: Document Security keeps each permission on its row"

# The security console, in a profile of its own: two digital-ID files and a roaming account on
# the test peer.
failed=0
export TARVIX_HOME=$work/console-home
mkdir -p "$TARVIX_HOME"
for who in Ada Bea; do
  self_signed_id "$who Layout"
  cp signer.p12 "$who.p12"
  run "id-$who" "$tarvix" sign "$form" -o "$who.pdf" --id "$who.p12" --password-file password
done
start_peer
$PY - "$src/QvkHandler/engine/Tests/testdata/fdf" server.fdf "$url" <<'EOF' || bad "the server's FDF"
import sys
sys.path.insert(0, sys.argv[1])
from raw_fdf import raw_fdf
server = "<< /Name (Roaming) /Attr << /URL (%s) >> >>" % sys.argv[3]
with open(sys.argv[2], "wb") as f:
    f.write(raw_fdf(["<< /FDF 2 0 R >>", "<< /Qvk 3 0 R >>",
                     "<< /Type /Qvk /Ff 1 /V %d /R %d /Name (Server Admin) /Tqrv [ %s ] >>"
                     % (0x40009, 0x20016, server)]))
EOF
cat >account.script <<EOS
dialog "Import Data"
    press 1
dialog "#20142"
    type 'name' "Work"
    press 'wzNX'
    type 'user' "alice"
    type 'pswd' "$PW"
    press 'wzNX'
    press 'wzNX'
alert "The data was imported."
    press 1
EOS
run account "$tarvix" open server.fdf --online --script account.script --snapshots "$pics/account"
cat >console.script <<'S'
menu "qvkline:UserSettings"
window "SecurityConsole"
    expand "Digital IDs"
    select "Digital ID Files"
    snapshot
    select "Roaming ID Accounts"
    snapshot
    press "Close"
S
run console "$tarvix" open --script console.script --snapshots "$pics/console"
shows console "Ada.p12"
shows console "Bea.p12"
shows console "PKCS#11 Modules and Tokens"
shows console ">Work<"
stop_peer
[ $failed -eq 0 ] && echo "ok: the console's panes fill its window, with whole labels and columns"

# The signing dialog once a reason was typed, in a profile of its own ID: the box shows the
# reason.
failed=0
export TARVIX_HOME=$work/signing-home
mkdir -p "$TARVIX_HOME"
self_signed_id "Reason Signer"
run first "$tarvix" sign "$form" -o first-signed.pdf --id signer.p12 --password-file password --field Sig1
"$tarvix" prefs set --bool Security RizOre AllowReasonWhenSigning true >/dev/null ||
  bad "prefs set AllowReasonWhenSigning"
cat >signing.script <<'S'
dialog "rtkGetSigningParams"
    type 're_E' "Checked the figures"
    type 'idPW' "signer-pass"
    snapshot
    press "Sign"
S
run signing "$tarvix" sign "$form" -o reasoned.pdf --field Sig1 --script signing.script \
  --snapshots "$pics/signing"
shows signing ">Checked the figures<"
[ $failed -eq 0 ] && echo "ok: the signing dialog shows the typed reason"

# The signing dialog with an ID whose name carries its e-mail address: the choice shows it
# whole.
failed=0
export TARVIX_HOME=$work/email-home
mkdir -p "$TARVIX_HOME"
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout mail.key -out mail.pem -days 30 \
    -subj "/CN=Layout Mailer/emailAddress=layout.mailer@example.org" \
    -addext "keyUsage=critical,digitalSignature,nonRepudiation" &&
    openssl pkcs12 -export -legacy -in mail.pem -inkey mail.key \
      -name "Layout Mailer <layout.mailer@example.org>" -passout pass:signer-pass -out mail.p12
} >openssl.log 2>&1 || bad "the e-mail ID: $(cat openssl.log)"
run mail-first "$tarvix" sign "$form" -o mail-first.pdf --id mail.p12 --password-file password --field Sig1
cat >email.script <<'S'
dialog "rtkGetSigningParams"
    type 'idPW' "signer-pass"
    snapshot
    press "Sign"
S
run email "$tarvix" sign "$form" -o mailed.pdf --field Sig1 --script email.script \
  --snapshots "$pics/email"
has "$out" "into mailed.pdf" || bad "email: nothing signed: $out"
shows email "Layout Mailer &lt;layout.mailer@example.org&gt;"
[ $failed -eq 0 ] && echo "ok: the signing dialog shows an ID's name with its e-mail address"

# The signature properties of the self-signed form, on each tab in turn, before validation
# and after it; the Signer tab's button opens the certificate viewer, shown on each tab.
failed=0
export TARVIX_HOME=$work/props-home
mkdir -p "$TARVIX_HOME"
# The script lines that take a picture of each tab of 'Tabs', from #0 to #$1, then of #0 again.
each_tab() {
  printf '  snapshot\n'
  for i in $(seq 1 "$1") 0; do printf "  tab 'Tabs' #%d\n  snapshot\n" "$i"; done
}
tabs=$(each_tab 4)
printf 'properties "Sig1"\ndialog "rtkMultiPanelDlg"\n%s\n  press 2\n' "$tabs" >props.script
run props "$tarvix" open signed.pdf --script props.script --snapshots "$pics/props"
shows props "Layout Signer is unknown"
cat >validated.script <<EOS
validate "Sig1"
dialog "rtkValidateAlert"
  press 'Okay'
properties "Sig1"
dialog "rtkMultiPanelDlg"
$tabs
  tab 'Tabs' "Signer"
  press 'b4Ct'
  press 2
dialog "Certificate Viewer"
$(each_tab 5)
  press 2
EOS
run validated "$tarvix" open signed.pdf --script validated.script \
  --snapshots "$pics/validated"
[ $failed -eq 0 ] && echo "ok: the signature properties and the certificate viewer hold their shape on every tab"

exit $fail
