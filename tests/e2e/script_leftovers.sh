#!/usr/bin/env bash
# Every command that takes a script checks what it left over: start, sign, encrypt, decrypt,
# verify and open each exit 1 when an answer of their --script was never used, naming it with
# its line, and when a viewer step never ran (only open runs steps); with an empty script they
# answer as without one; a run that fails on its script writes no output.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
data=$src/RizOre/crypt/Tests/testdata

self_signed_id "Leftover Road Signer"
blank_pdf plain.pdf
"$tarvix" encrypt plain.pdf -o sealed.pdf --recipient "$data/alice.pem" >/dev/null ||
  { echo "FAIL: the sealed document"; exit 1; }
printf '# nothing to answer\n' >empty.script
printf '# an answer for a dialog no command shows\n\ndialog "Never Shown"\n    press 1\n' >unused.script
printf 'alert "Nothing like this"\n    press 1\nmenu "RIZORE:AddressBook"\n' >step.script

# case | command (the script is added) | status with the empty script
while IFS='|' read -r name command status; do
  [ -z "$name" ] && continue
  failed=0
  rm -f out.pdf
  # shellcheck disable=SC2086
  "$tarvix" $command --script empty.script >/dev/null 2>err
  s=$?
  [ $s = "$status" ] || bad "$name: with the empty script, status $s, not $status: $(cat err)"
  rm -f out.pdf
  # shellcheck disable=SC2086
  "$tarvix" $command --script unused.script >/dev/null 2>err
  s=$?
  [ $s = 1 ] || bad "$name: with an unused answer, status $s: $(cat err)"
  has "$(cat err)" "the script's answer for dialog \"Never Shown\" was never used (script line 3)" ||
    bad "$name: the unused answer is not named with its line: $(cat err)"
  # A run that fails on its script writes nothing.
  [ -e out.pdf ] && bad "$name: with an unused answer, out.pdf was written"
  if [ "$name" = open ]; then
    [ $failed = 0 ] && echo "ok: $name"
    continue
  fi
  # shellcheck disable=SC2086
  "$tarvix" $command --script step.script >/dev/null 2>err
  s=$?
  [ $s = 1 ] && has "$(cat err)" "the script's step menu \"RIZORE:AddressBook\" never ran (script line 3)" &&
    has "$(cat err)" "the script's answer for alert \"Nothing like this\" was never used (script line 1)" ||
    bad "$name: a step that never ran: status $s: $(cat err)"
  [ $failed = 0 ] && echo "ok: $name"
done <<EOF
start|start|0
sign (interactive: it stops before the signature)|sign plain.pdf -o out.pdf --id signer.p12 --password-file password|1
encrypt|encrypt plain.pdf -o out.pdf --recipient $data/bob.pem|0
decrypt|decrypt sealed.pdf -o out.pdf --cert $data/alice.pem --key $data/alice.key.pem|0
verify of an unsigned document|verify plain.pdf|1
open|open plain.pdf|0
EOF
exit $fail
