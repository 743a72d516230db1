#!/usr/bin/env bash
# Chain-building settings imported with tarvix prefs import steer path validation: a root and a
# signer that both assert the policy 1.2.3.4 (openssl), a page signed by tarvix sign; each case
# imports a settings file into a fresh profile, and tarvix verify with the root trusted must give
# openssl verify -policy_check's verdict for the same initial policy set and explicit-policy
# requirement, or, for the acceptable policies of a range of chain positions (the root 0, the
# signer 1), which openssl has no option for, the verdict the table gives.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

rooted_id "Policy" 1.2.3.4
blank_pdf plain.pdf
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >sign.log 2>&1 ||
  { cat sign.log; echo "FAIL: tarvix sign"; exit 1; }
qpdf --empty base.pdf || exit 1
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script

# case | the file's <ChainBuilding> children | openssl verify options, or =valid / =invalid
while IFS='|' read -r name body options; do
  [ -z "$name" ] && continue
  failed=0
  # shellcheck disable=SC2086
  if [ "$options" = "=valid" ] || { [ "$options" != "=invalid" ] &&
    openssl verify -policy_check $options -CAfile root.pem signer.pem >/dev/null 2>&1; }; then
    want="Signature1: valid." status=0
  else
    want="Signature1: invalid." status=1
  fi
  export TARVIX_HOME=$work/home-${name// /-}
  mkdir -p "$TARVIX_HOME" "$TARVIX_HOME.file"
  printf '<?xml version="1.0"?>\n<SecuritySettings><SignatureValidation><ChainBuilding>%s</ChainBuilding></SignatureValidation></SecuritySettings>\n' \
    "$body" >"$TARVIX_HOME.file/SecuritySettings.xml"
  qpdf base.pdf --add-attachment "$TARVIX_HOME.file/SecuritySettings.xml" \
    --key=SecuritySettings.xml -- settings.pdf || bad "$name: qpdf --add-attachment"
  out=$("$tarvix" prefs import settings.pdf --script yes.script 2>&1)
  [ "$out" = "imported" ] || bad "$name: prefs import said '$out'"
  v=$("$tarvix" verify signed.pdf --trust root.pem 2>&1)
  s=$?
  [ $s -eq $status ] || bad "$name: status $s, not $status: $v"
  has "$v" "$want" || bad "$name: not \"$want\": $v"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<'EOF'
the chain's policy required|<UseExplicit>1</UseExplicit><InitialPolicies>1.2.3.4</InitialPolicies>|-explicit_policy -policy 1.2.3.4
another policy, none required|<UseExplicit>0</UseExplicit><InitialPolicies>1.2.3.5</InitialPolicies>|-policy 1.2.3.5
another policy required|<UseExplicit>1</UseExplicit><InitialPolicies>1.2.3.5</InitialPolicies>|-explicit_policy -policy 1.2.3.5
one of two policies required|<UseExplicit>1</UseExplicit><InitialPolicies>1.2.3.5 1.2.3.4</InitialPolicies>|-explicit_policy -policy 1.2.3.5 -policy 1.2.3.4
the signer's policy acceptable|<AcceptablePolicies><Policy><ChainStart>1</ChainStart><ChainEnd>1</ChainEnd><OIDs><OID>1.2.3.9</OID><OID>1.2.3.4</OID></OIDs></Policy></AcceptablePolicies>|=valid
only another policy acceptable|<AcceptablePolicies><Policy><ChainStart>1</ChainStart><ChainEnd>1</ChainEnd><OIDs><OID>1.2.3.5</OID></OIDs></Policy></AcceptablePolicies>|=invalid
another policy acceptable above the signer|<AcceptablePolicies><Policy><ChainStart>0</ChainStart><ChainEnd>0</ChainEnd><OIDs><OID>1.2.3.5</OID></OIDs></Policy></AcceptablePolicies>|=valid
EOF
# The mismatch must be one: openssl refuses the required other policy.
openssl verify -policy_check -explicit_policy -policy 1.2.3.5 -CAfile root.pem signer.pem \
  >/dev/null 2>&1 && bad "openssl verify accepts a chain without the required policy"
exit $fail
