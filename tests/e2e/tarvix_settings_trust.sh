#!/usr/bin/env bash
# The certification check of a settings file, through security.importSettings (tarvix js) in a
# fresh profile each: a file certified by tarvix sign --certify 2 whose signer is trusted for the
# run (--trust) goes straight to the ID dialog with no question; the same file with another
# certificate trusted, and the file whose page an update changed after its certification, bring the
# untrusted certifier's question; an uncertified file its own message even with the signer
# trusted.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Settings Maker"
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout cora.key -out cora.pem -days 9 \
    -subj /CN=Cora &&
    openssl pkcs12 -export -legacy -in cora.pem -inkey cora.key -passout pass:cora-pass \
      -out cora.p12
} >pki.log 2>&1 || { cat pki.log; echo "FAIL: the digital ID to carry"; exit 1; }
$PY "$src/tests/e2e/settings/make-settings-file.py" cora.p12 plain.pdf ||
  { echo "FAIL: pikepdf made no settings file"; exit 1; }
"$tarvix" sign plain.pdf -o settings.pdf --id signer.p12 --password-file password --certify 2 \
  >sign.log 2>&1 || { cat sign.log; echo "FAIL: the certification"; exit 1; }
$PY "$src/tests/e2e/settings/change-page.py" settings.pdf changed.pdf &&
  qpdf --check changed.pdf >/dev/null 2>&1 || { echo "FAIL: the change after the certification"; exit 1; }
for f in settings plain changed; do
  echo "console.println(\"installed \" + security.importSettings(this, \"$f.pdf\", false));" >$f.js
done

cat >trusted.script <<'EOS'
dialog "rtkImportSecuritySettingsDigitalIDs"
    press 1
dialog "#20119"
    type 'cpwd' "cora-pass"
    press 1
EOS
cat >untrusted.script <<'EOS'
dialog "rtkImportSecuritySettingsDigitalIDs"
    press 1
alert "not trusted"
    press 2
EOS
printf 'alert "only be installed from a certified document"\n    press 1\n' >plain.script

# run CASE FILE SCRIPT ANSWER [TRUSTED.pem]: tarvix js in a fresh profile answers ANSWER.
run() {
  local name=$1 file=$2 script=$3 answer=$4 home out s
  shift 4
  home=$(mktemp -d)
  out=$(TARVIX_HOME=$home "$tarvix" js "$file.pdf" "$file.js" --script "$script" \
    ${1:+--trust "$1"} 2>&1)
  s=$?
  rm -rf "$home"
  [ $s -eq 0 ] || bad "$name: status $s: $out"
  has "$out" "installed $answer" || bad "$name: the answer is not $answer: $out"
}

failed=0
run trusted settings trusted.script 1 signer.pem
[ $failed -eq 0 ] && echo "ok: a trusted certifier is not questioned"
failed=0
run "another trusted" settings untrusted.script -1 cora.pem
run untrusted settings untrusted.script -1
[ $failed -eq 0 ] && echo "ok: a certifier not trusted is questioned"
failed=0
run changed changed untrusted.script -1 signer.pem
[ $failed -eq 0 ] && echo "ok: a file changed after its certification is questioned"
failed=0
run uncertified plain plain.script 0 signer.pem
[ $failed -eq 0 ] && echo "ok: an uncertified file is not taken for a trusted one"
exit $fail
