#!/usr/bin/env bash
# tarvix refusals of hostile inputs, one table: each case pins its exit status and its message,
# which names the file and the cause, and no sanitizer speaks.  Object streams inside object
# streams (made by objstm-cycles.py), PKCS#12 files that ask for 10^9 password iterations in
# their MAC or their key (made by p12-iterations.py from a file openssl wrote) for sign and
# keychain add.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Hostile Signer"
blank_pdf plain.pdf
$PY "$src/tests/e2e/objstm-cycles.py" . || bad "objstm-cycles.py"
$PY "$src/tests/e2e/p12-iterations.py" signer.p12 mac.p12 1000000000 mac &&
  $PY "$src/tests/e2e/p12-iterations.py" signer.p12 key.p12 1000000000 key signer-pass ||
  bad "p12-iterations.py"
mkdir out
limit="its password iteration count is above the limit of 1000000."

# case | status | command and arguments | message
while IFS='|' read -r name status command text; do
  [ -z "$name" ] && continue
  failed=0
  read -r -a words <<<"$command"
  out=$(timeout 120 "$tarvix" "${words[@]}" 2>&1 </dev/null); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  has "$out" "Sanitizer" || has "$out" "runtime error" && bad "$name: a sanitizer spoke: $out"
  [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF2
an object stream inside itself|1|verify objstm-self.pdf|tarvix: cannot read the signatures of objstm-self.pdf: object 3 is damaged: its object stream 3 lies in an object stream
two object streams inside each other|1|verify objstm-pair.pdf|tarvix: cannot read the signatures of objstm-pair.pdf: object 3 is damaged: its object stream 4 lies in an object stream
a MAC of 10^9 iterations, signing|1|sign plain.pdf -o out/out.pdf --id mac.p12 --password-file password|the digital ID mac.p12 could not be opened: [ The digital ID file could not be opened: $limit ]
a key of 10^9 iterations, signing|1|sign plain.pdf -o out/out.pdf --id key.p12 --password-file password|the digital ID key.p12 could not be opened: [ The digital ID file could not be opened: $limit ]
a MAC of 10^9 iterations, keychain add|1|keychain add mac.p12|tarvix: keychain: mac.p12: its password iteration count 1000000000 is above the limit of 1000000
a key of 10^9 iterations, keychain add|1|keychain add key.p12|tarvix: keychain: key.p12: its password iteration count 1000000000 is above the limit of 1000000
EOF2

# What the refusals are told apart from: the file they were made from signs and is added.
failed=0
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >sign.log 2>&1 ||
  bad "signer.p12 does not sign: $(cat sign.log)"
"$tarvix" keychain add signer.p12 >add.log 2>&1 || bad "signer.p12 is not added: $(cat add.log)"
[ $failed -eq 0 ] && echo "ok: the file the cases were made from signs and is added"
exit $fail
