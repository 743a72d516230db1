#!/bin/sh
# Makes the signature fixtures: a root and a signer made by openssl, and a form document made
# by pikepdf and written by qpdf (a page with content and a text annotation, an unsigned
# signature field "Sig1" and a second one "Sig2", a text field "Name" with a value).  Run from
# anywhere; writes beside this script.
set -eu
cd "$(dirname "$0")"
PY=/usr/bin/python3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The root and the signer (RSA 2048, SHA-256).
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/root.key" -out root.pem -days 7300 \
    -subj "/O=Qvkline Test/CN=Qvkline Test Root" -sha256 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl req -newkey rsa:2048 -nodes -keyout "$tmp/signer.key" -out "$tmp/signer.csr" \
    -subj "/O=Qvkline Test/OU=Signing/CN=Alice Signer/emailAddress=alice@example.org"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n' > "$tmp/ext"
openssl x509 -req -in "$tmp/signer.csr" -CA root.pem -CAkey "$tmp/root.key" -CAcreateserial \
    -out signer.pem -days 7300 -sha256 -extfile "$tmp/ext"
openssl x509 -in signer.pem -outform DER -out signer.der
openssl x509 -in root.pem -outform DER -out root.der
openssl pkcs8 -topk8 -nocrypt -in "$tmp/signer.key" -outform DER -out signer.p8.der
cp "$tmp/signer.key" signer.key.pem
rm -f root.srl

# The form document.
$PY - "$tmp/form.pdf" <<'PYEOF'
import sys
import pikepdf
from pikepdf import Name, Dictionary, Array, String

pdf = pikepdf.new()
pdf.add_blank_page(page_size=(300, 200))
page = pdf.pages[0]
font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
page.Resources = Dictionary(Font=Dictionary(F1=font))
page.Contents = pdf.make_stream(b"BT /F1 18 Tf 20 150 Td (A form to sign) Tj ET\n20 60 200 40 re S\n")
note = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=Array([250, 150, 270, 170]),
                                    Contents=String("a note")))
def sig_field(name, rect):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Sig, T=String(name),
                                        Rect=Array(rect), F=4, P=page.obj))
sig1 = sig_field("Sig1", [20, 20, 120, 50])
sig2 = sig_field("Sig2", [150, 20, 250, 50])
text = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("Name"),
                                    V=String("Alice"), Rect=Array([20, 100, 200, 120]), F=4, P=page.obj))
page.Annots = Array([note, sig1, sig2, text])
pdf.Root.AcroForm = Dictionary(Fields=Array([sig1, sig2, text]), SigFlags=3)
pdf.save(sys.argv[1])
PYEOF
qpdf --object-streams=disable --compress-streams=n "$tmp/form.pdf" form.pdf
qpdf --check form.pdf >/dev/null

# Forms signed by openssl, and the variants of the validation table.
$PY make-signed-fixtures.py

# A small FDF file to sign.
printf '%%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [ << /T (Name) /V (Alice) >> << /T (Amount) /V (12.50) >> ] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%%%EOF\n' > form.fdf
