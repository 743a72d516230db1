#!/usr/bin/env bash
# tarvix sign --id FILE signs with that file's digital ID or not at all: each case runs in a
# profile that already holds another good ID with the same password (remembered by an earlier
# signing, and the last used), or in a fresh one.  An ID that is expired, not yet valid, whose
# key may not sign, whose password is wrong or whose file's encryption is not supported is
# refused (exit 1) naming the file and the cause once, without brackets; nothing is written
# and the other ID never signs.  The good ID signs, judged by openssl: the signature verifies
# and its signer is the named certificate.  With --script, the password dialog asks for the
# named ID only, three times at most, and a password typed there is not asked again.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

# dated_id NAME NOT_BEFORE NOT_AFTER KEY_USAGE: NAME.p12 (legacy, password "signer-pass") and
# NAME.pem, a self-signed certificate with those dates, made by openssl ca.
dated_id() {
  mkdir -p "ca-$1" && : >"ca-$1/index.txt" && echo 01 >"ca-$1/serial"
  printf '[ca]\ndefault_ca = d\n[d]\ndir = ca-%s\ndatabase = $dir/index.txt\nserial = $dir/serial\nnew_certs_dir = $dir\ndefault_md = sha256\npolicy = p\nx509_extensions = ext\nunique_subject = no\n[p]\ncommonName = supplied\n[ext]\nkeyUsage = critical,%s\n' \
    "$1" "$4" >"ca-$1/ca.cnf"
  openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=Named $1" &&
    openssl ca -config "ca-$1/ca.cnf" -selfsign -keyfile "$1.key" -in "$1.csr" -out "$1.pem" \
      -startdate "$2" -enddate "$3" -batch -notext &&
    openssl pkcs12 -export -legacy -in "$1.pem" -inkey "$1.key" -name "Named $1" \
      -passout pass:signer-pass -out "$1.p12"
}
{
  dated_id good 20240101000000Z 20450101000000Z digitalSignature,nonRepudiation &&
    dated_id other 20240101000000Z 20450101000000Z digitalSignature,nonRepudiation &&
    dated_id expired 20200101000000Z 20210630000000Z digitalSignature &&
    dated_id future 20400101000000Z 20450101000000Z digitalSignature &&
    dated_id crypt 20240101000000Z 20450101000000Z keyEncipherment &&
    openssl pkcs12 -export -in good.pem -inkey good.key -passout pass:signer-pass -out pbes2.p12 &&
    openssl pkcs12 -export -in good.pem -inkey good.key -certpbe NONE -keypbe AES-128-CBC \
      -passout pass:signer-pass -out pbes2-key.p12
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the digital IDs"; exit 1; }
printf 'signer-pass\n' >password
printf 'not-the-password\n' >wrong
chmod 600 password wrong
blank_pdf plain.pdf
sha256sum plain.pdf ./*.p12 >inputs.sum
mkdir out

# A profile holding the other ID, from a signing with it.
other_profile() {
  rm -rf "$1" && mkdir -p "$1"
  out=$(TARVIX_HOME=$1 "$tarvix" sign plain.pdf -o other.pdf --id other.p12 --password-file password 2>&1) ||
    { echo "FAIL: signing with the other ID: $out"; exit 1; }
}
# The signer of out/out.pdf's first signature, when its value verifies with openssl.
signer_of() {
  rm -rf check && mkdir check
  $PY "$src/tests/e2e/sign-check.py" out/out.pdf Signature1 check >/dev/null || return 1
  openssl cms -verify -noverify -binary -inform DER -in check/sig.der -content check/ranges.bin \
    -signer check/signer.pem -out /dev/null 2>/dev/null || return 1
  openssl x509 -in check/signer.pem -noout -subject -nameopt RFC2253 | sed 's/^subject=//'
}

supported="supported: the PKCS#12 PBE algorithms, e.g. openssl pkcs12 -export -legacy."
# case | profile (other: holding the other ID; fresh) | ID | password file | status | message
while IFS='|' read -r name profile id pw status text; do
  [ -z "$name" ] && continue
  failed=0
  home=$work/home-$profile
  if [ "$profile" = other ]; then other_profile "$home"; else rm -rf "$home" && mkdir -p "$home"; fi
  rm -f out/*
  out=$(TARVIX_HOME=$home "$tarvix" sign plain.pdf -o out/out.pdf --id "$id" --password-file "$pw" 2>&1); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  if [ "$status" -eq 0 ]; then
    signer=$(signer_of) || bad "$name: the signature does not verify"
    [ "$signer" = "CN=Named ${id%.p12}" ] || bad "$name: signed by \"$signer\""
  else
    [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
    has "$out" "[" && bad "$name: brackets in: $out"
    [ "$(grep -o 'could not be opened' <<<"$out" | wc -l)" -le 1 ] || bad "$name: the cause twice: $out"
  fi
  sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "$name: an input changed"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF2
expired, another ID at hand|other|expired.p12|password|1|cannot sign with the digital ID expired.p12: The certificate expired on 2021-06-30.
not yet valid, another ID at hand|other|future.p12|password|1|cannot sign with the digital ID future.p12: The certificate is not valid before 2040-01-01.
a wrong password, another ID at hand|other|good.p12|wrong|1|cannot sign with the digital ID good.p12: The digital ID file could not be opened: the password is not correct.
a key that cannot sign, another ID at hand|other|crypt.p12|password|1|cannot sign with the digital ID crypt.p12: The certificate cannot be used for signing.
PBES2, another ID at hand|other|pbes2.p12|password|1|cannot sign with the digital ID pbes2.p12: The digital ID file could not be opened: its encryption is PBES2 with AES-256-CBC; $supported
PBES2 for the key alone|other|pbes2-key.p12|password|1|its encryption is PBES2 with AES-128-CBC; $supported
the good ID, another ID at hand|other|good.p12|password|0|signed Signature1 of plain.pdf into out/out.pdf
expired, a fresh profile|fresh|expired.p12|password|1|cannot sign with the digital ID expired.p12: The certificate expired on 2021-06-30.
the good ID, a fresh profile|fresh|good.p12|password|0|signed Signature1 of plain.pdf into out/out.pdf
EOF2

# With --script and no password, in a profile that remembers the other ID and the named one:
# every dialog is the named ID's, three at most, and nothing is signed.
failed=0
home=$work/home-remembered
other_profile "$home"
TARVIX_HOME=$home "$tarvix" sign plain.pdf -o remembered.pdf --id good.p12 --password-file password >/dev/null 2>&1 ||
  bad "remembering the good ID"
printf 'dialog "Log In" always\n  type '"'"'cpwd'"'"' "wrong-again"\n  press default\n' >wrong.script
rm -rf shots out/*
out=$(TARVIX_HOME=$home "$tarvix" sign plain.pdf -o out/out.pdf --id good.p12 --script wrong.script --snapshots shots 2>&1); s=$?
[ $s -eq 1 ] || bad "the named ID's dialogs: status $s: $out"
[ -z "$(ls -A out)" ] || bad "the named ID's dialogs: OUT's folder holds $(ls -A out)"
shown=$(($(ls shots/*.svg 2>/dev/null | wc -l) / 2))
[ "$shown" -ge 1 ] && [ "$shown" -le 3 ] || bad "the named ID's dialogs: $shown dialogs shown"
grep -l 'Named other' shots/*.svg >/dev/null 2>&1 && bad "a dialog asks for the other ID"
[ $failed -eq 0 ] && echo "ok: the signing asks for the named ID alone, three times at most"

# With --script and no password, in that profile: the password typed in the login opens the
# named ID for the signing, and the signing dialog lists it first without asking for it again
# (its password row hidden), so "Sign" signs with it; a login that fails is refused with its
# message and the signing dialog never opens.
login() {
  for answer in "$@"; do
    printf 'dialog "Log In"\n    type '"'"'cpwd'"'"' "%s"\n    press "OK"\n' "$answer"
  done
  printf 'dialog "rtkGetSigningParams"\n    snapshot\n    press "Sign"\n'
}
# The state of the signing dialog's item $1 in its first picture, or "hidden".
sign_item() {
  local pic
  pic=$(grep -l 'rtkGetSigningParams\|Sign Document' shots/*.svg 2>/dev/null | head -1)
  [ -n "$pic" ] || { echo "no-picture"; return; }
  $PY "$src/tests/e2e/sign-dialog.py" svg "$pic" |
    awk -v id="$1" '$1 == id { $1 = ""; print substr($0, 2); f = 1; exit } END { if (!f) print "hidden" }'
}
# case | the passwords typed in "Log In" | status | message
while IFS='|' read -r name typed status text; do
  [ -z "$name" ] && continue
  failed=0
  # shellcheck disable=SC2086
  login $typed >typed.script
  rm -rf shots out/*
  out=$(TARVIX_HOME=$home "$tarvix" sign plain.pdf -o out/out.pdf --id good.p12 --script typed.script --snapshots shots 2>&1); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  if [ "$status" -eq 0 ]; then
    has "$out" "never used" && bad "$name: an answer was left: $out"
    has "$(sign_item id_N)" "Named good" || bad "$name: id_N: $(sign_item id_N)"
    [ "$(sign_item idPW)" = hidden ] || bad "$name: the password is asked again: $(sign_item idPW)"
    signer=$(signer_of) || bad "$name: the signature does not verify"
    [ "$signer" = "CN=Named good" ] || bad "$name: signed by \"$signer\""
  else
    [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
    [ "$(sign_item id_N)" = no-picture ] || bad "$name: the signing dialog opened"
  fi
  sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "$name: an input changed"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF3
the password typed once|signer-pass|0|signed Signature1 of plain.pdf into out/out.pdf
a wrong password, then the right one|wrong-one-7 signer-pass|0|signed Signature1 of plain.pdf into out/out.pdf
three wrong passwords|wrong-one-7 wrong-two-7 wrong-three-7|1|cannot sign with the digital ID good.p12: it was not logged in (the password dialog was cancelled, or three passwords were wrong)
EOF3

exit $fail
