#!/usr/bin/env bash
# The signature information of a field through tarvix js after an online validation: a
# signature by a leaf of the revocation tests' CA, validated in the run with --online against
# `openssl ocsp` (the HTTP peer's responder on 127.0.0.1, a free port), whose "SigInfo" answers
# revInfo with the OCSP response the responder gave, the signer's certificate as certificates[0]
# (binary equal to `openssl x509 -outform DER` in hexadecimal) and sigValue; the handler's
# setting "QvkHandler:ReturnRevInfoToUser" is on.  Without --online the responder is not asked
# and revInfo holds no OCSP.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/ocsp-common.sh"
form=$src/RizOre/core/Tests/testdata/form.pdf
# Runs the script on the signed document with a profile of its own: out holds what it printed.
run_js() {
  local name=$1 s; shift
  export TARVIX_HOME=$work/home-$name
  # The handler hands revocation information to the signature information only when asked.
  "$tarvix" prefs set --bool Security QvkHandler ReturnRevInfoToUser true >/dev/null ||
    bad "$name: prefs set"
  printf '%b' "$script" >run/case.js
  "$tarvix" js signed.pdf run/case.js --trust "$work/pki/ca.pem" "$@" >run/out 2>run/err
  s=$?
  out=$(cat run/out)
  [ "$s" = 0 ] || bad "$name: status $s: $(cat run/err)"
}

start_ocsp_pki
mkdir run
leaf_id good
"$tarvix" sign "$form" -o signed.pdf --id good.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; echo "FAIL: signing"; exit 1; }
der=$(od -An -v -tx1 pki/good.der | tr -d ' \n' | tr a-f A-F)
script="var f = this.getField('Sig1');\nf.signatureValidate();\nvar i = f.signatureInfo();\nvar r = i.revInfo;\nconsole.println(r.OCSP ? r.OCSP.length : 0);\nconsole.println(i.certificates[0].binary);\nconsole.println(i.sigValue.length > 0);\nif (r.OCSP) console.println(r.OCSP[0]);\n"

failed=0
run_js online --online
[ -s responder/requests.log ] || bad "online: the responder was not asked"
# The first response, as openssl reads it, says the signer is good.
mapfile -t lines <<<"$out"
[ "${lines[0]:-0}" -ge 1 ] 2>/dev/null || bad "online: revInfo holds no OCSP response: $out"
[ "${lines[1]:-}" = "$der" ] || bad "online: the signer's certificate is not certificates[0]"
[ "${lines[2]:-}" = true ] || bad "online: no sigValue"
printf '%s' "${lines[3]:-}" | xxd -r -p >response.der
openssl ocsp -respin response.der -resp_text -noverify 2>/dev/null | grep -q "Cert Status: good" ||
  bad "online: openssl ocsp does not read a good status from the OCSP entry"
[ $failed = 0 ] && echo "ok: online"

failed=0
rm -f responder/requests.log
run_js offline
[ -s responder/requests.log ] && bad "offline: the responder was asked"
[ "$(head -1 <<<"$out")" = 0 ] || bad "offline: revInfo holds OCSP: $out"
[ $failed = 0 ] && echo "ok: offline"
exit $fail
