#!/usr/bin/env bash
# tarvix refusals, one table: sign, encrypt and decrypt refused for their digital ID, their
# documents, their time-stamp, their profile or their command line.  Each case pins its exit
# status and message, writes nothing, leaves nothing in OUT's folder and changes no input.  A
# shared library given to --id under a name that is not a module's is never loaded (its
# constructor would write a marker file).  Beside the table: what each refusal is told apart
# from (the right PIN, password file and format sign; the time-stamp server was asked), and the
# revocation checker's lines carry the program's prefix.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/refusal-fixtures.sh"
sha256sum plain.pdf signer.p12 pbes2.p12 locked.pdf sealed.pdf signed.pdf sealed-signed.pdf signer.enc.key >inputs.sum

# What tarvix says of a time-stamp that was asked for and not had: its own reason, then the
# server's.
stamp="the handler did not sign plain.pdf: The signature could not be created.: [ Signing failed.; Error code: 805307392 ] -> [ The time-stamp property could not be created.; Error code: 553648170 ] -> ["
sign="sign plain.pdf --id signer.p12 --password-file password"

: >empty-password
printf '\n' >newline-password
chmod 600 empty-password newline-password

# A command field's words (no globbing), its leading VARIABLE=VALUE words apart in vars.
split_command() {
  set -f
  # shellcheck disable=SC2206
  words=($1)
  set +f
  vars=()
  while [[ ${words[0]} == [A-Z]*=* ]]; do vars+=("${words[0]}"); words=("${words[@]:1}"); done
}

# Profiles whose default time-stamp server refuses (HTTP 403) or answers what is no
# time-stamp response.
for p in 403:status/403 garbage:echo; do
  mkdir -p "tsa-${p%%:*}-profile/Preferences"
  printf 'tarvix-preferences 1\nsection :Security\ncab :HxPKI\n  cab :Orvane_TSPProvider\n    string :URL x%s\n  end\nend\neof\n' \
    "$(printf 'http://127.0.0.1:%s/%s' "$port" "${p#*:}" | od -An -tx1 | tr -d ' \n')" \
    >"tsa-${p%%:*}-profile/Preferences/Security.prefs"
done

# case | status | [VARIABLE=VALUE...] command and arguments (sign, encrypt and decrypt also
# get -o out/out.pdf) | message
while IFS='|' read -r name status command text; do
  [ -z "$name" ] && continue
  failed=0
  split_command "$command"
  case ${words[0]} in sign | encrypt | decrypt) words+=(-o out/out.pdf) ;; esac
  out=$(env "${vars[@]}" "$tarvix" "${words[@]}" 2>&1 </dev/null); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
  [ -e marker ] && bad "$name: the library was loaded" && rm -f marker
  sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "$name: an input changed"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF2
no password source|2|sign plain.pdf --id signer.p12|--id signer.p12 needs its password: --password-file F or --password-env VAR
an empty password file|2|sign plain.pdf --id signer.p12 --password-file empty-password|the password file empty-password is empty: it holds no password
a password file of one line end|2|sign plain.pdf --id signer.p12 --password-file newline-password|the password file newline-password is empty: it holds no password
a library named e.pdf|2|sign plain.pdf --id e.pdf --password-file password|the digital ID file e.pdf is neither a digital ID file (.p12, .pfx, .dov) nor a PKCS#11 module (.so): nothing was loaded
a library named .so.bak|2|sign plain.pdf --id libmark.so.bak --password-file password|the digital ID file libmark.so.bak is neither
a library named .sox|2|sign plain.pdf --id libmark.sox --password-file password|the digital ID file libmark.sox is neither
a library named .so.1x|2|sign plain.pdf --id libmark.so.1x --password-file password|the digital ID file libmark.so.1x is neither
a library without a suffix|2|sign plain.pdf --id libmark --password-file password|the digital ID file libmark is neither
a library without a password|2|sign plain.pdf --id e.pdf|the digital ID file e.pdf is neither
a link to a library|2|sign plain.pdf --id link.pdf --password-file password|the digital ID file link.pdf is neither
a .p12 link to a library|2|sign plain.pdf --id link.p12 --password-file password|the digital ID file link.p12 is neither
a .p12 that is not DER|1|sign plain.pdf --id text.p12 --password-file password|the digital ID file text.p12 is not a PKCS#12 file: it does not begin with a DER SEQUENCE
a .p12 that is empty|1|sign plain.pdf --id empty.p12 --password-file password|the digital ID file empty.p12 is not a PKCS#12 file: it is empty
a folder as the ID|3|sign plain.pdf --id folder.p12 --password-file password|cannot read the digital ID file folder.p12: Is a directory
a wrong password|1|sign plain.pdf --id signer.p12 --password-file wrong|cannot sign with the digital ID signer.p12: The digital ID file could not be opened: the password is not correct.
a PBES2 digital ID file|1|sign plain.pdf --id pbes2.p12 --password-file password|cannot sign with the digital ID pbes2.p12: The digital ID file could not be opened: its encryption is PBES2 with AES-256-CBC; supported: the PKCS#12 PBE algorithms, e.g. openssl pkcs12 -export -legacy.
a PBES2 file and a wrong password|1|sign plain.pdf --id pbes2.p12 --password-file wrong|cannot sign with the digital ID pbes2.p12: The digital ID file could not be opened: the password is not correct.
a wrong token PIN|1|sign plain.pdf --id $module --password-file wrong-pin|cannot sign with the digital ID $module: The token refused the PIN: no digital ID of it was opened.
format 3 with SHA256|2|$sign --format 3 --digest SHA256|--format orvq.pkcs7.sha1 signs SHA1 digests only, not SHA256
format 1 with SHA512|2|$sign --format 1 --digest sha512|--format orvq.x509.rsa_sha1 signs SHA1 digests only, not SHA512
format 1 with a time-stamp|2|$sign --format 1 --tsa http://127.0.0.1:$closed/|--format orvq.x509.rsa_sha1 (PKCS#1) cannot carry the time-stamp token of --tsa
the profile's format 3 with SHA256|2|TARVIX_HOME=$work/sha1-profile $sign --digest SHA256|the profile's format orvq.pkcs7.sha1 signs SHA1 digests only, not SHA256 (--format chooses another)
the profile's format 1 with a time-stamp|2|TARVIX_HOME=$work/pkcs1-profile $sign --tsa http://127.0.0.1:$closed/|the profile's format orvq.x509.rsa_sha1 (PKCS#1) cannot carry the time-stamp token of --tsa (--format chooses another)
a time-stamp server answering 404|1|$sign --tsa http://127.0.0.1:$port/status/404|$stamp The server was not found.; Error code: 805306636 ]
a time-stamp server redirecting to ftp|1|$sign --tsa http://127.0.0.1:$port/redirect/ftp://127.0.0.1:$closed/tsa|$stamp The server's answer is not valid.
a time-stamp server hanging up|1|$sign --tsa http://127.0.0.1:$port/hangup|$stamp The server's answer is not valid.
a time-stamp server not there|1|$sign --tsa http://127.0.0.1:$closed/|$stamp There is no network connection.
a time-stamp server refusing with 403|1|$sign --tsa http://127.0.0.1:$port/status/403|$stamp The transfer failed. ]
a time-stamp server answering garbage|1|$sign --tsa http://127.0.0.1:$port/echo|$stamp The time-stamp response could not be read.; Error code: 553648165 ] -> [ A structure could not be decoded.
the profile's time-stamp server refusing with 403|1|TARVIX_HOME=$work/tsa-403-profile $sign|$stamp The transfer failed. ]
the profile's time-stamp server answering garbage|1|TARVIX_HOME=$work/tsa-garbage-profile $sign|$stamp The time-stamp response could not be read.; Error code: 553648165 ] -> [ A structure could not be decoded.
not a PDF|1|sign text.pdf --id signer.p12 --password-file password|text.pdf is not a PDF: no "%PDF-" header in its first 1024 bytes
an empty file|1|sign empty.pdf --id signer.p12 --password-file password|empty.pdf is not a PDF: the file is empty
a directory|3|sign folder.pdf --id signer.p12 --password-file password|cannot read folder.pdf: Is a directory
a missing document|3|sign none.pdf --id signer.p12 --password-file password|cannot read none.pdf: No such file or directory
a password-protected PDF|1|sign locked.pdf --id signer.p12 --password-file password|locked.pdf is password-protected (standard security): tarvix opens no password-protected document
a PDF with an owner password only|1|sign owner.pdf --id signer.p12 --password-file password|owner.pdf is password-protected (standard security)
an unknown option|2|$sign --nope x|unknown option "--nope" of sign
a profile that is a file|2|TARVIX_HOME=$work/profile-file $sign|cannot use the profile folder $work/profile-file: it is not a folder
a preference file that is a folder|2|TARVIX_HOME=$work/folder-prefs $sign|cannot read the profile's preferences $work/folder-prefs/Preferences/Security.prefs: Is a directory
verify in a profile that is a file|2|TARVIX_HOME=$work/profile-file verify plain.pdf|cannot use the profile folder $work/profile-file: it is not a folder
encrypt, a missing document|3|encrypt none.pdf --recipient signer.pem|cannot read none.pdf: No such file or directory
encrypt, a missing certificate|3|encrypt plain.pdf --recipient none.pem|cannot read the certificate none.pem: No such file or directory
encrypt, a certificate that is not PEM|2|encrypt plain.pdf --recipient signer.key|the certificate signer.key is not a PEM certificate
encrypt, not a PDF|1|encrypt text.pdf --recipient signer.pem|text.pdf is not a PDF: no "%PDF-" header
encrypt, a password-protected PDF|1|encrypt locked.pdf --recipient signer.pem|locked.pdf is password-protected (standard security)
encrypt, a signed document|1|encrypt signed.pdf --recipient signer.pem|cannot encrypt signed.pdf: This document is signed. Its security cannot be changed. Encrypting it would break the signature Signature1 (nothing was written)
encrypt, a cipher it does not offer|2|encrypt plain.pdf --recipient signer.pem --cipher aes|bad --cipher value "aes" (aes128, aes256 or rc4)
encrypt, no recipient|2|encrypt plain.pdf|--recipient CERT.pem is needed
sign, a password on the command line|2|sign plain.pdf --id signer.p12 --password signer-pass|unknown option "--password" of sign: the password comes from --password-file F or --password-env VAR; a password is never given on the command line
sign, a password option without its value|2|sign plain.pdf --id signer.p12 --password|unknown option "--password" of sign: the password comes from --password-file F or --password-env VAR
decrypt, a passphrase on the command line|2|decrypt sealed.pdf --cert signer.pem --key signer.enc.key --key-password key-pass|unknown option "--key-password" of decrypt: the key's passphrase comes from --key-password-file F or --key-password-env VAR
verify, a key as --trust|2|verify plain.pdf --trust signer.key|the certificate signer.key is not a PEM certificate
verify, a missing --trust|3|verify plain.pdf --trust none.pem|cannot read the certificate none.pem: No such file or directory
verify, an encrypted document without a digital ID|1|verify sealed-signed.pdf|the document cannot be opened: none of the digital IDs given is a recipient
verify, --cert without --key|2|verify sealed-signed.pdf --cert signer.pem|--cert signer.pem needs its key: --key KEY.pem
verify, --key without --cert|2|verify sealed-signed.pdf --key signer.key|--key signer.key needs its certificate: --cert CERT.pem
verify, a key of another certificate|2|verify sealed-signed.pdf --cert signer.pem --key other.key|the key other.key does not belong to the certificate signer.pem
verify, a passphrase-protected key without its password|2|verify sealed-signed.pdf --cert signer.pem --key signer.enc.key|the key signer.enc.key is protected by a passphrase: give it with --key-password-file F or --key-password-env VAR
verify, a wrong passphrase|1|KEY_PASS=wrong verify sealed-signed.pdf --cert signer.pem --key signer.enc.key --key-password-env KEY_PASS|the passphrase of the key signer.enc.key is wrong
verify, a missing key|3|verify sealed-signed.pdf --cert signer.pem --key none.key|cannot read the key none.key: No such file or directory
verify, not a recipient|1|verify sealed-signed.pdf --cert other.pem --key other.key|none of the digital IDs given is a recipient
decrypt, a passphrase-protected key without its password|2|decrypt sealed.pdf --cert signer.pem --key signer.enc.key|the key signer.enc.key is protected by a passphrase: give it with --key-password-file F or --key-password-env VAR
decrypt, a wrong passphrase|1|KEY_PASS=wrong decrypt sealed.pdf --cert signer.pem --key signer.enc.key --key-password-env KEY_PASS|the passphrase of the key signer.enc.key is wrong
decrypt, a missing document|3|decrypt none.pdf --cert signer.pem --key signer.key|cannot read none.pdf: No such file or directory
decrypt, a missing key|3|decrypt sealed.pdf --cert signer.pem --key none.key|cannot read the key none.key: No such file or directory
decrypt, a missing certificate|3|decrypt sealed.pdf --cert none.pem --key signer.key|cannot read the certificate none.pem: No such file or directory
decrypt, a certificate that is not PEM|2|decrypt sealed.pdf --cert signer.key --key signer.key|the certificate signer.key is not a PEM certificate
decrypt, a key that is not PEM|2|decrypt sealed.pdf --cert signer.pem --key signer.pem|the key signer.pem is not a PEM private key
decrypt, a key of another certificate|2|decrypt sealed.pdf --cert signer.pem --key other.key|the key other.key does not belong to the certificate signer.pem
decrypt, not a recipient|1|decrypt sealed.pdf --cert other.pem --key other.key|cannot open sealed.pdf: the document cannot be opened: none of the digital IDs given is a recipient
decrypt, a password-protected PDF|1|decrypt locked.pdf --cert signer.pem --key signer.key|locked.pdf is password-protected (standard security)
EOF2

# The time-stamp server was asked each time (--tsa, and the profile's default server): the
# refusal is its answer's.
for path in /status/404 /redirect/ftp: /hangup /status/403 /echo; do
  grep -q "^POST $path" peer/requests.log || bad "the time-stamp server was not asked at $path"
done

# A module's name is still loaded as one (this library is no PKCS#11 module: refused after).
cp libmark.so libmark.so.1
for m in libmark.so libmark.so.1; do
  failed=0
  out=$("$tarvix" sign plain.pdf -o out/out.pdf --id "$m" --password-file password 2>&1); s=$?
  [ $s -eq 1 ] && has "$out" "cannot sign with the digital ID $m" || bad "module $m: status $s: $out"
  [ -e marker ] || bad "module $m: not loaded"
  [ -z "$(ls -A out)" ] || bad "module $m: OUT's folder holds $(ls -A out)"
  rm -f marker
  [ $failed -eq 0 ] && echo "ok: module $m loaded, then refused"
done

# What the refusals are told apart from: each of these signs, judged by sign-check.py.
# case | [VARIABLE=VALUE...] arguments after sign plain.pdf -o out/out.pdf | expectations
while IFS='|' read -r name command want; do
  failed=0
  split_command "$command"
  read -r -a expect <<<"$want"
  rm -rf out/* check && mkdir check
  out=$(env "${vars[@]}" "$tarvix" sign plain.pdf -o out/out.pdf "${words[@]}" 2>&1); s=$?
  if [ $s -ne 0 ]; then
    bad "$name: status $s: $out"
  else
    why=$($PY "$src/tests/e2e/sign-check.py" out/out.pdf Signature1 check "${expect[@]}") ||
      bad "$name: $why"
  fi
  [ $failed -eq 0 ] && echo "ok: $name signs"
done <<EOF2
the password file ending in CRLF|--id signer.p12 --password-file crlf|subfilter=orvq.pkcs7.detached
the right token PIN|--id $module --password-file pin|subfilter=orvq.pkcs7.detached
--format over the profile's format|TARVIX_HOME=$work/sha1-profile --id signer.p12 --password-file password --format 2 --digest SHA256|subfilter=orvq.pkcs7.detached digest=sha256
the profile's format with its own digest|TARVIX_HOME=$work/sha1-profile --id signer.p12 --password-file password|subfilter=orvq.pkcs7.sha1
EOF2
rm -rf out/*

# What the verify rows are told apart from: the recipient's certificate and key (its
# passphrase given) open the encrypted document, and its signature is valid.
failed=0
out=$(KEY_PASS=key-pass "$tarvix" verify sealed-signed.pdf --cert signer.pem --key signer.enc.key \
  --key-password-env KEY_PASS --trust signer.pem 2>&1); s=$?
[ $s -eq 0 ] && has "$out" "Signature1: valid" || bad "verify with --cert and --key: status $s: $out"
[ $failed -eq 0 ] && echo "ok: verify --cert --key opens and validates the encrypted document"

# The revocation checker's lines on standard error begin as tarvix's own: a signer whose CRL
# address refuses, checked online.
failed=0
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj "/CN=CRL Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" &&
    openssl req -newkey rsa:2048 -nodes -keyout crl.key -out crl.csr -subj "/CN=CRL Signer" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\ncrlDistributionPoints=URI:http://127.0.0.1:%s/root.crl\n' \
      "$closed" >crl.ext &&
    openssl x509 -req -in crl.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -extfile crl.ext \
      -out crl.pem &&
    openssl pkcs12 -export -legacy -in crl.pem -inkey crl.key -certfile ca.pem -passout pass:signer-pass \
      -out crl.p12
} >fixtures.log 2>&1 || bad "the CRL signer: $(cat fixtures.log)"
"$tarvix" sign plain.pdf -o crl-signed.pdf --id crl.p12 --password-file password >/dev/null 2>&1 ||
  bad "signing with the CRL signer"
"$tarvix" verify crl-signed.pdf --trust ca.pem --online >/dev/null 2>verify.err
grep -qF "CRL server http://127.0.0.1:$closed/root.crl (HTTP): " verify.err ||
  bad "no CRL line on standard error: $(cat verify.err)"
grep -v "^tarvix: " verify.err | grep . && bad "lines of standard error without the prefix"
[ $failed -eq 0 ] && echo "ok: the CRL lines carry the program's prefix"

exit $fail
