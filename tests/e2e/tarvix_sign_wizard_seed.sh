#!/usr/bin/env bash
# tarvix sign --field on a fresh profile, the field's seed value requiring a subject no digital
# ID of the user has (a certificate from openssl, put in the field's /SV by pikepdf): the
# add-digital-ID wizard opens, and its first page offers a new self-signed ID as it does for a
# field without a seed value.  Closing the wizard writes nothing and exits 1.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Someone Else" -keyout other.key \
  -outform DER -out other.cer >openssl.log 2>&1 || { cat openssl.log; exit 1; }
$PY - "$src/RizOre/core/Tests/testdata/form.pdf" <<'PYEOF' || { echo "FAIL: the seed value"; exit 1; }
import pikepdf, sys
with pikepdf.open(sys.argv[1]) as p:
    for f in p.Root.AcroForm.Fields:
        if str(f.T) == 'Sig1':
            f.SV = p.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.SV,
                Cert=pikepdf.Dictionary(Type=pikepdf.Name.SVCert, Ff=1,
                                        Subject=pikepdf.Array([pikepdf.String(open('other.cer', 'rb').read())]))))
    p.save('seed.pdf')
PYEOF
cp "$src/RizOre/core/Tests/testdata/form.pdf" plain.pdf
printf 'dialog "#20142"\n    snapshot\n    press '"'"'wzCN'"'"'\n' >cancel.script

for pdf in seed plain; do
  failed=0
  rm -rf shots && mkdir shots
  out=$("$tarvix" sign "$pdf.pdf" --field Sig1 -o out.pdf --script cancel.script --snapshots shots 2>&1); s=$?
  [ $s -eq 1 ] || bad "$pdf: status $s: $out"
  [ -e out.pdf ] && bad "$pdf: out.pdf was written"
  has "$out" "never used" && bad "$pdf: the wizard was not shown: $out"
  first=$(ls shots/*.svg 2>/dev/null | head -1)
  [ -n "$first" ] || { bad "$pdf: no picture of the wizard"; continue; }
  item=$(grep -o '<g class="item" data-id="&apos;_ss_&apos;"[^>]*>' "$first")
  [ -n "$item" ] || bad "$pdf: the first page has no self-signed choice"
  has "$item" "data-disabled" && bad "$pdf: the self-signed choice is disabled: $item"
  [ $failed -eq 0 ] && echo "ok: $pdf: the wizard offers a new self-signed ID"
done
exit $fail
