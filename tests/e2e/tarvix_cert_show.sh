#!/usr/bin/env bash
# tarvix cert show over the viewer's fixtures (QvkHandler/ui/Tests/testdata/viewer, made by
# make_viewer_certs.sh): every record checked against openssl and asn1crypto by
# cert-show-check.py; a version 1 certificate with exactly twelve rows; key usage critical
# (kind 102) and not (101); entry 4's five texts; and the exit statuses.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
export TARVIX_HOME="$work/profile" TZ=UTC
mkdir -p "$TARVIX_HOME"
certs="$src/QvkHandler/ui/Tests/testdata/viewer"
show() { "$tarvix" cert show "$@" >"$work/out.txt" 2>"$work/err.txt"; }

for c in rich rich-noncrit german v1; do
  show "$certs/$c.pem" --chain "$certs/ca.pem" || bad "$c: exit $? $(cat "$work/err.txt")"
  rows=""
  [ "$c" = v1 ] && rows=12
  $PY "$src/tests/e2e/cert-show-check.py" "$certs/$c.pem" "$work/out.txt" $rows ||
    bad "$c: the records differ from openssl"
  [ "$(grep -c '^describe' "$work/out.txt")" = 5 ] || bad "$c: not five describe records"
  grep -q '^tab	' "$work/out.txt" || bad "$c: no tab record"
  grep -q '^status	' "$work/out.txt" || bad "$c: no status record"
  cp "$work/out.txt" "$work/$c.txt"
done
grep -q '^row	102	[^	]*	Digital signature' "$work/rich.txt" || bad "critical key usage is not kind 102"
grep -q '^row	101	[^	]*	Digital signature' "$work/rich-noncrit.txt" || bad "key usage is not kind 101"
grep -q "^describe	.*cn=Version One" "$work/v1.txt" || bad "entry 4 names no subject"
grep -q "^chain	1	Version One" "$work/v1.txt" || bad "the chain is not root then certificate"
# A DER file reads as its PEM does.
openssl x509 -in "$certs/v1.pem" -outform DER -out "$work/v1.der"
show "$work/v1.der" && cmp -s <(grep '^row' "$work/out.txt") <(grep '^row' "$work/v1.txt") ||
  bad "the DER file shows other rows"

# The stand-in menu item under tarvix open: the file chosen in the open dialog is shown and dumped.
cat >"$work/menu.script" <<SCRIPT
menu "Tarvix:ViewCertificate"
file "View Certificate"
    choose "$certs/v1.pem"
dialog "Certificate Viewer"
    dump "$work/menu.txt"
    press 2
SCRIPT
"$tarvix" open --script "$work/menu.script" >/dev/null 2>"$work/err.txt" || bad "the menu item: $(cat "$work/err.txt")"
cmp -s <(grep '^row' "$work/menu.txt") <(grep '^row' "$work/v1.txt") || bad "the menu item shows other rows"
grep -q '^chain	0	Version One' "$work/menu.txt" || bad "the menu item's chain"
# Other plug-ins' way, through "TessaryCrypto" entry 20: the same viewer on the same certificate.
sed 's/Tarvix:ViewCertificate/Tarvix:ShowCertificate/; s/menu.txt/tessary.txt/' "$work/menu.script" >"$work/tessary.script"
"$tarvix" open --script "$work/tessary.script" >/dev/null 2>"$work/err.txt" || bad "entry 20: $(cat "$work/err.txt")"
cmp -s <(grep '^row' "$work/tessary.txt") <(grep '^row' "$work/v1.txt") || bad "entry 20 shows other rows"
grep -q '^chain	0	Version One' "$work/tessary.txt" || bad "entry 20's chain: $(head -3 "$work/tessary.txt")"

# The profile's own ID (a legacy PKCS#12 file made known by tarvix sign --id) adds one
# private-key row naming the file; entry 4 describes its certificate.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/id.key" -subj "/O=Viewer Tests/CN=Own ID" \
  -days 30 -out "$work/id.pem" 2>/dev/null
openssl pkcs12 -export -legacy -inkey "$work/id.key" -in "$work/id.pem" -passout pass:pw-id \
  -out "$work/id.p12" 2>/dev/null
printf 'pw-id' >"$work/pw"
chmod 600 "$work/pw"
$PY -c 'import pikepdf, sys; p = pikepdf.new(); p.add_blank_page(); p.save(sys.argv[1])' "$work/in.pdf"
"$tarvix" sign "$work/in.pdf" -o "$work/out.pdf" --id "$work/id.p12" --password-file "$work/pw" \
  >/dev/null 2>"$work/err.txt" || bad "signing with the ID: $(cat "$work/err.txt")"
show "$work/id.pem" || bad "the own ID: exit $?"
[ "$(grep -c '^row	103	[^	]*	[^	]*	.*id.p12' "$work/out.txt")" = 1 ] ||
  bad "not one private-key row naming the file: $(grep '^row	103' "$work/out.txt" | cut -c1-80)"
$PY "$src/tests/e2e/cert-show-check.py" "$work/id.pem" "$work/out.txt" - 1 || bad "the own ID's records"
mapfile -t described < <(grep '^describe' "$work/out.txt" | cut -f2-)
[[ "${described[0]}" == *"Own ID"* && "${described[1]}" == *"Own ID"* ]] || bad "subject and issuer: ${described[*]:0:2}"
[[ "${described[2]}" == *"$(date -u +%Y/%m/%d)"* ]] || bad "the start date: ${described[2]}"
[[ "${described[3]}" == *"/"* && -n "${described[4]}" ]] || bad "the end date and the last text"

# What the viewer says of trust: the status line names the problems (never "No problems were
# found." for a certificate nothing trusts), a certificate given with --trust reads as trusted
# for the run, and the note claims no missing trusted path when there is one (revocation is not
# checked offline).  Only a self-issued certificate that is no authority is called self-signed:
# openssl req -x509 makes an authority (CA:TRUE), the Python-made expired one is none.  Texts
# are the bundle's strings.
str() { sed -n "s/^[0-9]*	$1	//p" "$src/bundle/Resources/strings.txt" | sed 's/\\s/ /g'; }
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ss.key" -subj "/CN=Self Signer" \
  -days 30 -out "$work/ss.pem" 2>/dev/null
$PY - "$work/old.pem" <<'PYEOF' || bad "the expired certificate"
import datetime, sys
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID
key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Expired Signer")])
cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
        .serial_number(7).not_valid_before(datetime.datetime(2020, 1, 1))
        .not_valid_after(datetime.datetime(2020, 2, 1)).sign(key, hashes.SHA256()))
open(sys.argv[1], "wb").write(cert.public_bytes(serialization.Encoding.PEM))
PYEOF
# case | certificate | --trust | the status starts with | Trust tab's first line (item s5Nt)
while IFS='|' read -r name cert trust status line1; do
  [ -z "$name" ] && continue
  args=()
  [ -n "$trust" ] && args=(--trust "$work/$trust")
  show "$work/$cert" "${args[@]}" || { bad "$name: exit $? $(cat "$work/err.txt")"; continue; }
  got=$(sed -n 's/^status	//p' "$work/out.txt")
  want=$(eval "printf '%s' \"$status\"")
  [ "${got#"$want"}" != "$got" ] || bad "$name: the status \"$got\" does not start with \"$want\""
  [ "$got" = "${got#*$(str IDS_CV_CTF_NoErrors)}" ] || [ -n "$trust" ] ||
    bad "$name: no problems for an untrusted certificate: $got"
  have=$(sed -n 's/^item	s5Nt	//p' "$work/out.txt")
  [ "$have" = "$(eval "printf '%s' \"$line1\"")" ] || bad "$name: the Trust tab says \"$have\""
done <<'CASES'
untrusted self-signed authority|ss.pem||$(str IDS_CV_CTF_CertErrors)$(str IDS_CV_CERT_TRUST_TrustNotHere)|$(str IDS_CV_CERT_TRUST_NONE)
self-signed, trusted for the run|ss.pem|ss.pem|$(str IDS_CV_CTF_NoErrors)|$(str IDS_CV_CERT_TRUST_IntroTemp)
expired and untrusted|old.pem||$(str IDS_CV_CERT_SELFSIGNED)$(str IDS_CV_CTF_CertErrors)$(str IDS_CV_CTF_NotTimeValid)|$(str IDS_CV_CERT_TRUST_NONE)
CASES

# Alternative names that carry a name in other names (the native script beside a
# transliterated subject) read as one name, in the row and, one attribute a line, its details.
cat >"$work/alt.cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = Juergen Gross
[ext]
subjectAltName = @san
[san]
otherName.1 = 2.5.4.3;FORMAT:UTF8,UTF8:Jürgen Groß
otherName.2 = 2.5.4.11;UTF8:Labor
email.1 = jg@example.org
EOF
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/alt.key" -config "$work/alt.cnf" \
  -extensions ext -days 30 -out "$work/alt.pem" 2>/dev/null
show "$work/alt.pem" || bad "alternative names: exit $? $(cat "$work/err.txt")"
alt=$(str IDS_CV_CERT_DETAILS_ALTSUBJECT_TARV)
got=$(grep "^row	[0-9]*	$alt	" "$work/out.txt" | cut -f4-)
[ "$got" = "cn=Jürgen Groß, ou=Labor	cn=Jürgen Groß\\rou=Labor" ] || bad "the other names as one name: $got"

printf 'no certificate here\n' >"$work/none.txt"
show "$work/none.txt"; rc=$?
[ $rc = 1 ] && grep -q "none.txt holds no certificate" "$work/err.txt" || bad "no certificate: exit $rc"
show "$work/missing.pem"; rc=$?
[ $rc = 3 ] || bad "a missing file: exit $rc"
"$tarvix" cert show >/dev/null 2>&1; rc=$?
[ $rc = 2 ] || bad "no file: exit $rc"
"$tarvix" cert view "$certs/v1.pem" >/dev/null 2>&1; rc=$?
[ $rc = 2 ] || bad "cert view: exit $rc"
show "$certs/v1.pem" --frobnicate 1; rc=$?
[ $rc = 2 ] || bad "an unknown option: exit $rc"
exit $fail
