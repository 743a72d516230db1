#!/usr/bin/env bash
# tarvix sign --script with a digital ID the profile keeps locked (from `openssl pkcs12 -export
# -legacy`, added by a first run with its password): the handler's login shows the password
# dialog, which the scripted user answers.  Three wrong passwords end the login without a
# fourth dialog (a fourth answer offered stays unused), Cancel ends it at once, nothing is
# written and no typed password reaches the profile; without a script or password --id is refused.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Prompt Road Signer"
cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf

# The first run opens the file with its password; the profile keeps it, locked for the next.
out=$("$tarvix" sign form.pdf -o first.pdf --id signer.p12 --password-file password 2>&1); s=$?
[ $s -eq 0 ] || { echo "FAIL: the first run: status $s: $out"; exit 1; }

# The scripted user's answers, one dialog each: a password typed and OK, or Cancel.
script() {
  for answer in "$@"; do
    printf 'dialog "Log In"\n'
    if [ "$answer" = cancel ]; then
      printf '    press cancel\n'
    else
      printf '    type '"'"'cpwd'"'"' "%s"\n    press "OK"\n' "$answer"
    fi
  done
}

# case | answers | a fourth or later answer left unused
while IFS='|' read -r name answers unused; do
  [ -z "$name" ] && continue
  failed=0
  rm -f out.pdf
  # shellcheck disable=SC2086
  script $answers >answers.script
  out=$("$tarvix" sign form.pdf -o out.pdf --id signer.p12 --script answers.script 2>&1)
  s=$?
  [ $s -eq 1 ] || bad "$name: status $s: $out"
  [ -e out.pdf ] && bad "$name: out.pdf was written"
  has "$out" "cannot sign with the digital ID signer.p12" || bad "$name: the login did not end: $out"
  if [ "$unused" = yes ]; then
    has "$out" "the script's answer for dialog \"Log In\" was never used" ||
      bad "$name: every answer was used (a dialog too many): $out"
  else
    has "$out" "never used" && bad "$name: a dialog was missing: $out"
  fi
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF
three wrong, a right one offered|wrong-one-7 wrong-two-7 wrong-three-7 signer-pass|yes
three wrong|wrong-one-7 wrong-two-7 wrong-three-7|no
cancel at once|cancel signer-pass|yes
wrong, then cancel|wrong-one-7 cancel signer-pass|yes
EOF

# The right password typed opens the ID: the login passes and its one answer is used.
failed=0
script wrong-one-7 signer-pass >answers.script
out=$("$tarvix" sign form.pdf -o out.pdf --id signer.p12 --script answers.script 2>&1)
has "$out" "cannot sign with" && bad "wrong, then right: the login failed: $out"
has "$out" "never used" && bad "wrong, then right: an answer was left: $out"
[ $failed -eq 0 ] && echo "ok: wrong, then right opens the ID"

# Without a script nothing is asked: --id without a password is a usage error.
failed=0
out=$("$tarvix" sign form.pdf -o out2.pdf --id signer.p12 2>&1); s=$?
[ $s -eq 2 ] && has "$out" "--id signer.p12 needs its password" || bad "no script: status $s: $out"
[ -e out2.pdf ] && bad "no script: out2.pdf was written"
[ $failed -eq 0 ] && echo "ok: no script"

# No typed password is kept in the profile.
for typed in signer-pass wrong-one-7 wrong-two-7 wrong-three-7; do
  holds_secret "$typed" "$TARVIX_HOME" && bad "the profile holds \"$typed\""
done
exit $fail
