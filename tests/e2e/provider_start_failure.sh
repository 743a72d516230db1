#!/usr/bin/env bash
# The default handler's providers fail to start half-way (the host entry of the signing
# servers' language fails): each validation reports the failure in the error dialog, the
# second one starts the providers over, and the unload that follows (the address book's
# directory taken out of the provider registry) ends the run as every step ran, not in a
# crash.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
form=$src/RizOre/core/Tests/testdata/form.pdf
self_signed_id "Start Failure"
"$tarvix" sign "$form" -o signed.pdf --id signer.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; bad "signing"; }
cat >twice.script <<'SCRIPT'
validate "Sig1"
dialog "Error"
    press "OK"
validate "Sig1"
dialog "Error"
    press "OK"
SCRIPT
out=$("$tarvix" open signed.pdf --script twice.script --fail TarvView:519 2>&1); rc=$?
[ $rc -eq 0 ] || bad "status $rc, wanted 0: $out"
[ "$(grep -c '^Sig1: choice' <<<"$out")" -eq 2 ] || bad "not validated twice: $out"
has "$out" "ran 2 step(s)" || bad "a step was left: $out"
grep -qE 'AddressSanitizer|runtime error:' <<<"$out" && bad "a sanitizer report: $out"
[ $fail -eq 0 ] && echo "ok: both validations fail, the unload ends cleanly"
exit $fail
