#!/usr/bin/env bash
# A roaming-ID account carried in a certified settings file, installed in a fresh profile
# through security.importSettings (tarvix js): the digital-ID dialog lists it, both questions
# Yes, and the add-account wizard comes filled in with the account's name and server (the
# roaming test peer); the PLAIN login leaves the account in the profile (tarvix prefs get), and
# tarvix sign --id rc:NAME then signs on the server.  Cancelling the wizard installs nothing.
set -u
tarvix=$1 src=$2 nsmap=$3
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/roaming-common.sh"
start_peer
self_signed_id "Settings Maker"
blank_pdf in.pdf
$PY "$src/tests/e2e/settings/make-settings-file.py" "account:Carried=$url" plain.pdf ||
  { echo "FAIL: pikepdf made no settings file"; exit 1; }
"$tarvix" sign plain.pdf -o settings.pdf --id signer.p12 --password-file password --certify 2 \
  >sign.log 2>&1 || { cat sign.log; echo "FAIL: the certification"; exit 1; }
echo 'console.println("installed " + security.importSettings(this, "settings.pdf", false));' >ids.js
listing() { "$tarvix" prefs get Security QvkHandler RCV2 2>&1; }
questions='dialog "rtkImportSecuritySettingsDigitalIDs"\n    press 1\nalert "not trusted"\n    press 1\nalert "install the settings anyway"\n    press 1\n'

# case | the wizard's answers | installed | an account stored
while IFS='|' read -r case wizard want stored; do
  [ -z "$case" ] && continue
  failed=0
  export TARVIX_HOME=$(mktemp -d -p "$work")
  rm -rf pics && mkdir -p pics
  printf "$questions"'dialog "#20142"\n    snapshot\n%b' "$wizard" >answers.script
  out=$("$tarvix" js settings.pdf ids.js --online --script answers.script --snapshots pics 2>&1); s=$?
  [ $s -eq 0 ] || bad "$case: status $s: $out"
  has "$out" "installed $want" || bad "$case: the answer: $out"
  has "$out" "never used" && bad "$case: answers not used: $out"
  grep -q "$url" pics/*.svg 2>/dev/null || bad "$case: the wizard did not show the carried server"
  l=$(listing)
  if [ "$stored" = 1 ]; then
    for key in "ServerURL (text) $url" "FriendlyName (text) Carried" "SASL_UserName (text) alice"; do
      has "$l" "$key" || bad "$case: no \"$key\": $l"
    done
    out=$("$tarvix" sign in.pdf -o out.pdf --id rc:Carried 2>&1); s=$?
    [ $s -eq 0 ] || bad "$case: signing with the account: status $s: $out"
    $PY "$src/tests/e2e/sign-check.py" out.pdf Signature1 "$work" >check.log 2>&1 || bad "$case: $(cat check.log)"
    openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile "$keys/ca.pem" \
      -purpose any -out /dev/null >cms.log 2>&1 || bad "$case: openssl cms -verify: $(cat cms.log)"
  else
    has "$l" "ServerURL" && bad "$case: an account was stored: $l"
  fi
  holds_secret "$PW" "$TARVIX_HOME" pics && bad "$case: the password is kept"
  [ $failed -eq 0 ] && echo "ok: $case"
done <<CASES
the wizard logs in|    press 'wzNX'\n    type 'user' "alice"\n    type 'pswd' "$PW"\n    press 'wzNX'\n    press 'wzNX'\n|1|1
the wizard cancelled|    press 'wzCN'\n|0|0
CASES
exit $fail
