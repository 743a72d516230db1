#!/usr/bin/env bash
# The security message bar through tarvix open: a window's message bar asks "SecurityDMB",
# whose tool bar then carries "Qvkline:ShowSecurityProps"; the button is enabled for a
# secured document (restricted permissions, or sealed for a certificate with every permission)
# and disabled for one without security.
set -u
tarvix=$1 src=$2
work=$(mktemp -d)
export TARVIX_HOME=$work/home
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
cd "$work" || exit 1
/usr/bin/python3 "$src/hosted-services/Tests/testdata/envelope-template.py" plain.pdf secure || bad "plain"
/usr/bin/python3 "$src/hosted-services/Tests/testdata/envelope-template.py" locked.pdf secure --owner-password o ||
  bad "locked"
printf 'tool "SecurityDMB" "Qvkline:ShowSecurityProps"\n' >press.txt
out=$("$tarvix" open locked.pdf --script press.txt 2>&1) || bad "protected document: $out"
out=$("$tarvix" open plain.pdf --script press.txt 2>&1) && bad "the button pressed for a plain document: $out"
grep -q "the button is disabled" <<<"$out" || bad "plain document: $out"
# A document sealed for a digital ID the profile holds: secured, with no permission word.
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout reader.key -out reader.pem -days 30 \
    -subj "/CN=Bar Reader" -addext "keyUsage=critical,digitalSignature,keyEncipherment" &&
    openssl pkcs12 -export -legacy -in reader.pem -inkey reader.key -name "Bar Reader" \
      -passout pass:reader-pass-5 -out reader.p12
} >openssl.log 2>&1 || bad "the digital ID: $(cat openssl.log)"
printf 'reader-pass-5\n' >password
chmod 600 password
out=$("$tarvix" sign plain.pdf -o first.pdf --id reader.p12 --password-file password 2>&1) ||
  bad "the ID into the profile: $out"
out=$("$tarvix" encrypt plain.pdf -o sealed.pdf --recipient reader.pem 2>&1) || bad "seal: $out"
printf 'dialog "Log In"\n  type '"'"'cpwd'"'"' "reader-pass-5"\n  press default\n' >sealed.txt
cat press.txt >>sealed.txt
out=$("$tarvix" open sealed.pdf --script sealed.txt 2>&1) || bad "sealed document: $out"
exit $fail
