#!/usr/bin/env bash
# The trusted identities of a settings file go into the profile's address book, where pikepdf
# reads them, and the certificate viewer shows them from there: the Policy tab the stored
# restriction, the Trust tab's add button disabled for a root the book trusts; a fresh profile
# shows neither, and its add button puts the root into the book.
# Arguments: tarvix.
set -u
tarvix=$1
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
export TZ=UTC

openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -subj "/O=Book Tests/CN=Book Root" \
  -days 30 -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
  -out root.pem 2>/dev/null || exit 1
b64=$(openssl x509 -in root.pem -outform DER | base64 -w0)
cat >SecuritySettings.xml <<XML
<?xml version="1.0"?>
<SecuritySettings><TrustedIdentities><Identity><ImportAction>1</ImportAction>
<Certificate>$b64</Certificate>
<Trust><Root>1</Root><CertifiedDocuments>1</CertifiedDocuments></Trust>
<PolicyRestrictions><Description>Book &amp; Policy</Description>
<CertificatePolicies><OID>1.2.3.4</OID><OID>1.2.3.5</OID></CertificatePolicies></PolicyRestrictions>
</Identity></TrustedIdentities></SecuritySettings>
XML
qpdf --empty base.pdf && qpdf base.pdf --add-attachment SecuritySettings.xml --key=SecuritySettings.xml -- ids.pdf ||
  exit 1
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script

# The viewer on the root under tarvix open, its Trust tab pictured into the folder; with a
# second argument its add button pressed and the warning confirmed.
view() {
  rm -rf "$1" && mkdir -p "$1"
  local press= confirm=
  [ -n "${2:-}" ] && press="    press 'b5Im'" confirm="dialog \"Import Contact Settings\"
    tick 'TrAn'
    press 1
dialog \"rtkImportLog\"
    press 1
alert \"Validate the signature again\"
    press 1"
  cat >view.script <<SCRIPT
menu "Tarvix:ViewCertificate"
file "View Certificate"
    choose "$work/root.pem"
dialog "Certificate Viewer"
    tab 'Tabs' "Trust"
    snapshot
$press
    press 2
$confirm
SCRIPT
  "$tarvix" open --script view.script --snapshots "$1" >/dev/null 2>err.txt || bad "$1: tarvix open: $(cat err.txt)"
}
# Whether the add button of the last picture is disabled.
add_disabled() {
  $PY - "$1" <<'PYEOF'
import glob, re, sys
svg = open(sorted(glob.glob(sys.argv[1] + "/*.svg"))[-1]).read()
m = re.search(r'<g class="item" data-id="&apos;b5Im&apos;"[^>]*>', svg)
sys.exit(0 if m and 'data-disabled="1"' in m.group(0) else 1)
PYEOF
}

export TARVIX_HOME=$work/home
mkdir -p "$TARVIX_HOME"
out=$("$tarvix" prefs import ids.pdf --identities --script yes.script 2>err.txt)
[ "$out" = "imported" ] || bad "prefs import said '$out': $(cat err.txt)"
book=$(find "$TARVIX_HOME" -name addressbook.tarvdata | head -1)
[ -n "$book" ] || bad "no address book in the profile"
# The book's entry of the certificate: its trust, policies and policy name.
entry() {
  $PY - "$1" root.pem <<'PYEOF'
import pikepdf, ssl, sys
der = ssl.PEM_cert_to_DER_cert(open(sys.argv[2]).read())
pdf = pikepdf.open(sys.argv[1])
for e in pdf.Root.Qvk.User.AddressBook.Entries:
    if int(e.ABEType) == 1 and bytes(e.Cert) == der:
        oids = [str(pikepdf.String(bytes(o))) for o in e.get('/PolicyOID', [])]
        print(hex(int(e.Trust)), ','.join(oids), str(e.get('/PolicyUFName', '')))
PYEOF
}
got=$(entry "$book")
[ "$got" = "0x62 1.2.3.4,1.2.3.5 Book & Policy" ] || bad "the book holds '$got'"

"$tarvix" cert show root.pem --trust root.pem >shown.txt 2>err.txt || bad "cert show: $(cat err.txt)"
grep -q "^item	e6Pl	1.2.3.4, 1.2.3.5$" shown.txt || bad "the Policy tab shows no stored policies"
grep -q "^item	e6UF	Book & Policy$" shown.txt || bad "the Policy tab shows no policy name"
view pictures
add_disabled pictures || bad "a root the book trusts can be added again"

# A fresh profile's book knows nothing of the root.
export TARVIX_HOME=$work/fresh
mkdir -p "$TARVIX_HOME"
"$tarvix" cert show root.pem --trust root.pem >fresh.txt 2>err.txt || bad "fresh cert show: $(cat err.txt)"
grep -q "^item	e6Pl	1.2.3.4" fresh.txt && bad "a fresh profile shows policies"
view fresh-pictures
add_disabled fresh-pictures && bad "a fresh profile's add button is disabled"

# Its add button puts the root into the fresh book with the trust the viewer may grant.
view added-pictures add
book=$(find "$TARVIX_HOME" -name addressbook.tarvdata | head -1)
[ -n "$book" ] && got=$(entry "$book") || got=
[ "${got%% *}" = 0x60 ] || bad "the added root's entry is '$got'"
view after-pictures
add_disabled after-pictures || bad "the added root can be added again"

exit $fail
