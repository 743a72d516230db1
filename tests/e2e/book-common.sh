# Sourced by the address-book scripts after sign-common.sh, in a folder holding base.pdf (an
# empty document): settings files that carry one root each, and the roots a book holds.
b64() { openssl x509 -in "$1" -outform DER | base64 -w0; }
# roots.pdf N: settings carrying the root "Root N".
roots_pdf() {
  mkdir -p "r$1" && (
    cd "r$1" &&
      openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 \
        -subj "/CN=Root $1" -keyout k.pem -out c.pem 2>/dev/null &&
      printf '<?xml version="1.0"?><SecuritySettings><TrustedIdentities><Identity><ImportAction>1</ImportAction><Certificate>%s</Certificate><Trust><Root>1</Root></Trust></Identity></TrustedIdentities></SecuritySettings>' \
        "$(b64 c.pem)" >SecuritySettings.xml &&
      qpdf ../base.pdf --add-attachment SecuritySettings.xml --key=SecuritySettings.xml -- ../root$1.pdf
  ) || bad "root $1: could not be made"
}
# The roots of the book at $1, one CN a line, sorted.
roots() {
  $PY - "$1" <<'PYEOF'
import pikepdf, sys
from cryptography import x509
pdf = pikepdf.open(sys.argv[1])
names = []
for e in pdf.Root.Qvk.User.AddressBook.Entries:
    if int(e.ABEType) != 1: continue
    cn = x509.load_der_x509_certificate(bytes(e.Cert)).subject.get_attributes_for_oid(
        x509.NameOID.COMMON_NAME)
    if cn and cn[0].value.startswith("Root "): names.append(cn[0].value)
print("\n".join(sorted(names, key=lambda n: int(n.split()[1]))))
PYEOF
}
