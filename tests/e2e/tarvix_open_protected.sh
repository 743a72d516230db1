#!/usr/bin/env bash
# tarvix open on a document encrypted for a digital ID the profile keeps locked (a PKCS#12 file
# from `openssl pkcs12 -export -legacy`, put in the profile by a first `tarvix sign --id` run):
# the password dialog shows the ID's name and 'Show', the right password opens the document,
# the trouble note comes from the second dialog on, three wrong passwords and Cancel leave it
# closed (exit 1, no fourth dialog, also when every dialog is answered), the document stays
# byte-identical, and no typed password is in a profile file or a picture.  The same holds
# for a profile that keeps the ID in two files: one sequence of three dialogs at most for the
# document, and a cancel ends it.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout signer.key -out signer.pem -days 30 \
    -subj "/CN=Open Road Reader" \
    -addext "keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment" &&
    openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -name "Open Road Reader" \
      -passout pass:reader-pass-7 -out signer.p12
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the digital ID"; exit 1; }
printf 'reader-pass-7\n' >password
chmod 600 password
blank_pdf plain.pdf
out=$(READER_PASS=reader-pass-7 "$tarvix" sign plain.pdf -o first.pdf --id signer.p12 --password-env READER_PASS 2>&1) ||
  { echo "FAIL: the first run: $out"; exit 1; }
# A second profile that keeps the same ID in two files: both match the document's recipient.
one=$TARVIX_HOME two=$work/home-two
mkdir -p "$two"
cp signer.p12 copy.p12
for id in signer.p12 copy.p12; do
  out=$(TARVIX_HOME=$two "$tarvix" sign plain.pdf -o "first-$id.pdf" --id $id --password-file password 2>&1) ||
    { echo "FAIL: the first run with $id: $out"; exit 1; }
done
out=$("$tarvix" encrypt plain.pdf -o enc.pdf --recipient signer.pem 2>&1) ||
  { echo "FAIL: encrypt: $out"; exit 1; }
sha256sum enc.pdf >enc.sum
trouble=$(grep -P '\tIDS_CredAuthTrouble\t' "$src/bundle/Resources/strings.txt" | cut -f3)

# The answers, one dialog each: a password typed and OK, or cancel; "always:PASSWORD" answers
# every Log In dialog with that password.
answers() {
  for a in "$@"; do
    case $a in
      always:*) printf 'dialog "Log In" always\n  type '"'"'cpwd'"'"' "%s"\n  press default\n' "${a#always:}" ;;
      cancel) printf 'dialog "Log In"\n  press cancel\n' ;;
      *) printf 'dialog "Log In"\n  type '"'"'cpwd'"'"' "%s"\n  press default\n' "$a" ;;
    esac
  done
}

# case | the profile's files of the ID | answers | exit status | dialogs shown
while IFS='|' read -r name files list status shown; do
  [ -z "$name" ] && continue
  failed=0
  if [ "$files" = 2 ]; then export TARVIX_HOME=$two; else export TARVIX_HOME=$one; fi
  rm -rf shots
  # shellcheck disable=SC2086
  answers $list >open.script
  out=$("$tarvix" open enc.pdf --script open.script --snapshots shots 2>&1); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s: $out"
  # Each dialog leaves two pictures: when it opens and before its one button is pressed.
  pictures=$(ls shots/*.svg 2>/dev/null | sort)
  k=0
  for f in $pictures; do
    k=$((k + 1))
    i=$(((k + 1) / 2))
    grep -q 'Open Road Reader' "$f" || bad "$name: dialog $i does not name the ID"
    grep -q "data-id=\"&apos;Show&apos;\"" "$f" || bad "$name: dialog $i has no 'Show'"
    if [ $i -ge 2 ]; then grep -qF "$trouble" "$f" || bad "$name: dialog $i has no trouble note"; fi
  done
  i=$((k / 2))
  [ "$i" -eq "$shown" ] || bad "$name: $i dialogs shown, $shown expected"
  sha256sum -c --quiet enc.sum >/dev/null 2>&1 || bad "$name: enc.pdf changed"
  for typed in $list; do
    [ "$typed" = cancel ] && continue
    typed=${typed#always:}
    if grep -r -a -l -F -- "$typed" "$TARVIX_HOME" shots >found.log 2>/dev/null; then
      bad "$name: \"$typed\" is in $(tr '\n' ' ' <found.log)"
    fi
  done
  [ $failed -eq 0 ] && echo "ok: $name"
done <<'EOF2'
the right password|1|reader-pass-7|0|1
wrong, then right|1|wrong-pass-1 reader-pass-7|0|2
three wrong|1|wrong-pass-1 wrong-pass-2 wrong-pass-3|1|3
no fourth dialog|1|wrong-pass-1 wrong-pass-2 wrong-pass-3 wrong-pass-4|1|3
cancel|1|cancel|1|1
wrong every time|1|always:wrong-pass-1|1|3
the ID in two files, wrong every time|2|always:wrong-pass-1|1|3
the ID in two files, six wrong|2|wrong-pass-1 wrong-pass-2 wrong-pass-3 wrong-pass-4 wrong-pass-5 wrong-pass-6|1|3
the ID in two files, cancel|2|cancel cancel|1|1
the ID in two files, wrong, then right|2|wrong-pass-1 wrong-pass-2 reader-pass-7|0|3
EOF2
exit $fail
