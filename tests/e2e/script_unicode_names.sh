#!/usr/bin/env bash
# Names and secrets outside ASCII through the script objects of tarvix js: a login with a
# PKCS#12 file from openssl whose path, password and subject hold "Zoë Ünal" and CJK
# characters, and a new self-signed ID written to such a path with such a password and
# subject, which openssl opens and whose subject it prints as given.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/js-common.sh"

name='Zoë Ünal 山田'
pass='pässwörd-秘密'
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout zoe.key -out zoe.pem -days 30 -utf8 \
    -subj "/CN=$name" -addext "keyUsage=critical,digitalSignature,nonRepudiation" &&
    openssl pkcs12 -export -legacy -in zoe.pem -inkey zoe.key -name "$name" \
      -passout "pass:$pass" -out "$name.p12"
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the digital ID"; exit 1; }
blank_pdf plain.pdf
mkdir run
id="$work/$name.p12" made="$work/新しい Ünal.p12"

# case | options | script | status | standard output ("\n" between lines) | on standard error
js_cases <<CASES
a login with the ID file|plain.pdf run/case.js|var h = security.getHandler('Orvane.Qvkline');\nconsole.println(h.login({cPassword: '$pass', cDIPath: '$id'}));\nconsole.println(h.digitalIDs.certs[0].subjectDN.cn);\n|0|true\n$name|
a wrong password|plain.pdf run/case.js|var h = security.getHandler('Orvane.Qvkline');\nconsole.println(h.login({cPassword: 'passwörd', cDIPath: '$id'}));\n|0|false|
a new self-signed ID|plain.pdf run/case.js|console.println(security.getHandler('Orvane.Qvkline').newUser({cPassword: '$pass', cDIPath: '$made', oRDN: {cn: '$name', o: 'Ünal & Co'}}));\n|0|true|
CASES

subject=$(openssl pkcs12 -in "$made" -legacy -passin "pass:$pass" -nokeys -clcerts 2>/dev/null |
  openssl x509 -noout -subject -nameopt utf8,sep_comma_plus 2>/dev/null)
has "$subject" "CN=$name" || bad "the new ID's subject: $subject"
has "$subject" "O=Ünal & Co" || bad "the new ID's organisation: $subject"
exit $fail
