#!/usr/bin/env bash
# tarvix sign of certified documents: at P 1 a second signing is refused with the reason and
# writes nothing, at P 2 and P 3 it signs. Then a detached CMS signature whose /Contents has a
# non-zero byte in the zero padding after the CMS element: openssl cms still verifies the
# element over the signed ranges, and tarvix verify refuses the signature by the padding rule.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

# The PKI: a root and a signer it issued, the signer's ID with its chain in a legacy PKCS#12.
rooted_id "Certified Road"
blank_pdf plain.pdf

# Certified at each level, then signed again.
for level in 1 2 3; do
  failed=0
  rm -f cert.pdf out.pdf
  out=$("$tarvix" sign plain.pdf -o cert.pdf --id signer.p12 --password-file password \
    --certify $level 2>&1) || { bad "P $level: certify: $out"; continue; }
  sha256sum cert.pdf >cert.sum
  out=$("$tarvix" sign cert.pdf -o out.pdf --password-file password 2>&1); s=$?
  if [ $level -eq 1 ]; then
    [ $s -eq 1 ] && has "$out" "the handler did not sign cert.pdf: " &&
      has "$out" "No changes allowed" || bad "P 1: status $s: $out"
    [ -e out.pdf ] && bad "P 1: out.pdf was written"
    ls "$work" | grep -q '^\.\?out\.pdf\.' && bad "P 1: a temporary file stayed"
  else
    [ $s -eq 0 ] && has "$out" "signed Signature2 of cert.pdf" || bad "P $level: status $s: $out"
    qpdf --check out.pdf >qpdf.log 2>&1 || bad "P $level: qpdf --check: $(tail -3 qpdf.log)"
    pdfsig out.pdf 2>&1 | grep -q "Signature #2" || bad "P $level: pdfsig lists one signature"
    v=$("$tarvix" verify out.pdf --trust root.pem 2>&1)
    has "$v" "Signature2: valid." || bad "P $level: verify: $v"
  fi
  sha256sum -c --quiet cert.sum >/dev/null 2>&1 || bad "P $level: cert.pdf changed"
  [ $failed -eq 0 ] && echo "ok: certified at P $level, signed again"
done

# A non-zero byte in the padding of a detached CMS value: outside the signed ranges, so the
# digest still matches and the CMS element verifies; only the padding rule refuses it.
failed=0
rm -f signed.pdf
out=$("$tarvix" sign plain.pdf -o signed.pdf --password-file password --format 2 2>&1) ||
  bad "padding: sign: $out"
PYTHONPATH=$src/tests/support $PY - signed.pdf padded.pdf <<'EOF' || bad "padding: the padded file"
import re, sys
from der_value import der_element
data = open(sys.argv[1], "rb").read()
a, b, c, d = map(int, re.search(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", data).groups())
gap = data[b:c]
assert gap[:1] == b"<" and gap[-2:] == b"0>", gap[-8:]
open("padded.pdf", "wb").write(data[:c - 2] + b"1" + data[c - 1:])
open("ranges.bin", "wb").write(data[a:a + b] + data[c:c + d])
# The CMS element alone: its DER length.
open("sig.der", "wb").write(der_element(bytes.fromhex(gap[1:-1].decode())))
EOF
openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile root.pem \
  -purpose any -out /dev/null >cms.log 2>&1 || bad "padding: openssl cms -verify: $(cat cms.log)"
v=$("$tarvix" verify signed.pdf --trust root.pem 2>&1); s=$?
[ $s -eq 0 ] && has "$v" "Signature1: valid." || bad "padding: the signed file: $s: $v"
v=$("$tarvix" verify padded.pdf --trust root.pem 2>&1); s=$?
[ $s -eq 1 ] && has "$v" "Signature1: " && has "$v" "SigDict /Contents padding" ||
  bad "padding: verify: status $s: $v"
has "$v" ": valid." && bad "padding: verify reads valid: $v"
[ $failed -eq 0 ] && echo "ok: a non-zero padding byte"
exit $fail
