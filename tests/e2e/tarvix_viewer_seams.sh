#!/usr/bin/env bash
# The certificate viewer reached as a user reaches it: "Signer Certificate..." of the
# validation alert (tarvix open, validate) opens it on the signer, and 'Show' of the password
# dialog (tarvix sign --script with a locked ID) on the ID's certificate, whose subject the
# dialog's 'Name' shows.  Each viewer's records name the certificate's subject.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Viewer Seam Signer"
form=$src/RizOre/core/Tests/testdata/form.pdf
"$tarvix" sign "$form" -o signed.pdf --id signer.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; bad "the first signing"; exit 1; }
subject="Viewer Seam Signer"

# The validation alert's "Signer Certificate..." ('LegB').
failed=0
rm -f alert.txt
cat >alert.script <<EOS
validate "Sig1"
dialog "rtkValidateAlert"
  press 'LegB'
dialog "Certificate Viewer"
  dump "$work/alert.txt"
  press 2
EOS
out=$("$tarvix" open signed.pdf --script alert.script --trust signer.pem 2>&1); s=$?
[ $s -eq 0 ] || bad "alert: status $s: $out"
has "$out" "Sig1: choice 2" || bad "alert: the choice: $out"
grep -q "^chain	0	$subject" alert.txt 2>/dev/null || bad "alert: the viewer's records: $(head -3 alert.txt 2>/dev/null)"
[ $failed -eq 0 ] && echo "ok: Signer Certificate... opens the viewer on the signer"

# The password dialog of a locked ID: 'Name' shows the subject, 'Show' opens the viewer, and
# the password typed there serves the signing.
failed=0
rm -f id.txt name.txt out.pdf
cat >prompt.script <<EOS
dialog "Log In"
  dump 'Name' "$work/name.txt"
  press 'Show'
  type 'cpwd' "signer-pass"
  press "OK"
dialog "Certificate Viewer"
  dump "$work/id.txt"
  press 2
dialog "rtkGetSigningParams"
  press "Sign"
EOS
out=$("$tarvix" sign "$form" -o out.pdf --id signer.p12 --script prompt.script 2>&1); s=$?
[ $s -eq 0 ] || bad "prompt: status $s: $out"
grep -q "$subject" name.txt 2>/dev/null || bad "prompt: 'Name' shows $(cat name.txt 2>/dev/null)"
grep -q "^chain	0	$subject" id.txt 2>/dev/null || bad "prompt: the viewer's records: $(head -3 id.txt 2>/dev/null)"
[ -s out.pdf ] || bad "prompt: nothing signed"
[ $failed -eq 0 ] && echo "ok: the password dialog's Show opens the viewer on the ID"
exit $fail
