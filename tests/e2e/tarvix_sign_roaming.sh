#!/usr/bin/env bash
# tarvix sign --id rc:URL against the roaming test peer: the first signing logs in with PLAIN
# (--user and the password from the environment) and adds the account; qpdf, pikepdf with
# openssl cms over the ranges and the CA of the peer, the digest the peer logged and tarvix
# verify judge it.  A second signing in a new process uses the stored login (no SASLRequest);
# the profile lists the account and holds neither the password nor the assertion, raw or in
# Base64; a document encrypted for the user opens through the server.  A wrong password, an
# account without a login (a one-use assertion spent, a stored login past its expiry) and a
# stopped peer exit 1 with the reason and write nothing; with --script the spent login is
# asked for through its page.
set -u
tarvix=$1 src=$2 nsmap=$3
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/roaming-common.sh"
start_peer
blank_pdf in.pdf

# A wrong password: the server's reason, nothing written, no account stored.
failed=0
out=$(PW=wrong-password "$tarvix" sign in.pdf -o out.pdf --id "rc:$url" --user alice --password-env PW 2>&1); s=$?
[ $s -eq 1 ] || bad "wrong password: status $s: $out"
has "$out" "The user name or the password is wrong" || bad "wrong password: not the server's reason: $out"
[ -e out.pdf ] && bad "wrong password: out.pdf was written"
listing=$("$tarvix" prefs get Security QvkHandler RCV2 2>&1)
has "$listing" "ServerURL" && bad "wrong password: an account was stored: $listing"
[ $failed -eq 0 ] && echo "ok: a wrong password signs nothing and stores nothing"

# The first signing logs in and adds the account.
failed=0
out=$("$tarvix" sign in.pdf -o out.pdf --id "rc:$url" --user alice --password-env PW 2>&1); s=$?
[ $s -eq 0 ] || bad "first signing: status $s: $out"
judge_server_signed out.pdf "first signing"
digest=$(openssl dgst -sha256 -binary ranges.bin | od -An -tx1 | tr -d ' \n')
grep '"element": "SignRequest"' "$keys/requests.jsonl" | grep -v '"predict": true' | grep -q "\"digest\": \"$digest\"" ||
  bad "first signing: the peer signed another digest than that of the ranges ($digest)"
v=$("$tarvix" verify out.pdf --trust "$keys/ca.pem" 2>&1)
has "$v" "Signature1: valid" || bad "first signing: verify: $v"
[ "$(count SASLRequest)" -ge 1 ] || bad "first signing: no SASLRequest"
[ $failed -eq 0 ] && echo "ok: the first signing logs in on the server"

# The account in the profile.
failed=0
listing=$("$tarvix" prefs get Security QvkHandler RCV2 2>&1)
for key in "ServerURL (text) $url" "FriendlyName (text) $url" "SASL_Mechanism (text) PLAIN" \
  "SASL_UserName (text) alice" "SAML_Name_Value (text) alice" "SAML_Assertion_Expiration" \
  "Credentials (cab)" "0 (binary)" "1 (binary)" "SAML_Assertion (cab)" "EncryptedData (binary)" \
  "IV (binary)" "RecentServerURLs"; do
  has "$listing" "$key" || bad "listing: no \"$key\": $listing"
done
assertion=$(ls "$keys"/assertion-*.xml | head -1)
holds_secret "$PW" "$TARVIX_HOME" && bad "the profile holds the password"
# The assertion's signature value in any form, and the whole element in Base64.
sigval=$(sed -n 's:.*<[a-z:]*SignatureValue>\([^<]*\)<.*:\1:p' "$assertion" | tr -d '\n' | head -c 40)
[ -n "$sigval" ] && holds_secret "$sigval" "$TARVIX_HOME" && bad "the profile holds the assertion"
grep -rqaF -- "$(base64 -w0 "$assertion" | head -c 60)" "$TARVIX_HOME" && bad "the profile holds the assertion in Base64"
holds_secret "AssertionID" "$TARVIX_HOME" && bad "the profile holds the assertion's XML"
[ $failed -eq 0 ] && echo "ok: the profile lists the account and keeps no secret in clear"

# A second signing in a new process: the stored login, no SASLRequest.
failed=0
before=$(count SASLRequest)
out=$("$tarvix" sign in.pdf -o out2.pdf --id "rc:$url" 2>&1); s=$?
[ $s -eq 0 ] || bad "second signing: status $s: $out"
[ "$(count SASLRequest)" = "$before" ] || bad "second signing: the peer logged a SASLRequest"
v=$("$tarvix" verify out2.pdf --trust "$keys/ca.pem" 2>&1)
has "$v" "Signature1: valid" || bad "second signing: verify: $v"
[ $failed -eq 0 ] && echo "ok: the second signing uses the stored login"

# The other formats on the server: a PKCS#1 value over the DigestInfo of the ranges (1), a
# detached CMS whose signer digests them with SHA-1 (3).
failed=0
openssl x509 -in "$keys/alice.pem" -pubkey -noout >alice.pub
out=$("$tarvix" sign in.pdf -o f1.pdf --id "rc:$url" --format 1 2>&1); s=$?
[ $s -eq 0 ] || bad "format 1: status $s: $out"
why=$($PY "$src/tests/e2e/sign-check.py" f1.pdf Signature1 "$work" subfilter=orvq.x509.rsa_sha1) || bad "format 1: $why"
# /Contents: an OCTET STRING of 256 bytes.
[ "$(head -c 4 sig.der | od -An -tx1 | tr -d ' ')" = "04820100" ] || bad "format 1: not 04 82 01 00"
tail -c 256 sig.der >value.bin
openssl dgst -sha1 -binary ranges.bin >ranges.sha1
openssl pkeyutl -verify -pubin -inkey alice.pub -pkeyopt digest:sha1 -in ranges.sha1 -sigfile value.bin \
  >pkeyutl.log 2>&1 || bad "format 1: openssl pkeyutl -verify: $(cat pkeyutl.log)"
out=$("$tarvix" sign in.pdf -o f3.pdf --id "rc:$url" --format 3 2>&1); s=$?
[ $s -eq 0 ] || bad "format 3: status $s: $out"
why=$($PY "$src/tests/e2e/sign-check.py" f3.pdf Signature1 "$work" subfilter=orvq.pkcs7.sha1) || bad "format 3: $why"
openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile "$keys/ca.pem" -purpose any -out /dev/null \
  >cms3.log 2>&1 || bad "format 3: openssl cms -verify: $(cat cms3.log)"
[ $failed -eq 0 ] && echo "ok: formats 1 and 3 on the server"

# A document encrypted for the user's certificate opens through the server's Decrypt; an open
# that may not reach servers fails without costing the stored login.
failed=0
"$tarvix" encrypt in.pdf -o enc.pdf --recipient "$keys/alice.pem" >enc.log 2>&1 || bad "encrypt: $(cat enc.log)"
out=$("$tarvix" open enc.pdf 2>&1); s=$?
[ $s -ne 0 ] || bad "offline open: status 0: $out"
before=$(count DecryptRequest)
logins=$(count SASLRequest)
cp enc.pdf enc-before.pdf
out=$("$tarvix" open enc.pdf --online 2>&1); s=$?
[ $s -eq 0 ] || bad "open: status $s: $out"
cmp -s enc.pdf enc-before.pdf || bad "open: the document changed"
[ "$(count DecryptRequest)" -gt "$before" ] || bad "open: the peer logged no DecryptRequest"
[ "$(count SASLRequest)" = "$logins" ] || bad "open: the stored login was lost offline"
[ $failed -eq 0 ] && echo "ok: an encrypted document opens through the server"

# An account named by a name it does not have is refused.
failed=0
out=$("$tarvix" sign in.pdf -o out3.pdf --id "rc:Nowhere" 2>&1); s=$?
[ $s -eq 1 ] || bad "unknown account: status $s: $out"
[ -e out3.pdf ] && bad "unknown account: out3.pdf was written"
[ $failed -eq 0 ] && echo "ok: an unknown account signs nothing"

# A one-use assertion serves one signing; then the account needs its login.
failed=0
demand '{"nocache": true}'
TARVIX_HOME=$(mktemp -d)
out=$("$tarvix" sign in.pdf -o once.pdf --id "rc:$url" --user alice --password-env PW 2>&1); s=$?
[ $s -eq 0 ] || bad "one-use login: status $s: $out"
before=$(count SASLRequest)
out=$("$tarvix" sign in.pdf -o twice.pdf --id "rc:$url" 2>&1); s=$?
[ $s -eq 1 ] && has "$out" "no valid login" || bad "one-use login spent: status $s: $out"
[ -e twice.pdf ] && bad "one-use login spent: twice.pdf was written"
# With a script the login's own page asks (the plain login, then the signing dialog).
printf 'dialog "Log In"\n    type '"'"'pswd'"'"' "%s"\n    press 1\ndialog "rtkGetSigningParams"\n    press "Sign"\n' "$PW" >login.script
asked=$(count SASLRequest)
out=$("$tarvix" sign in.pdf -o asked.pdf --id "rc:$url" --script login.script --snapshots asked 2>&1); s=$?
[ $s -eq 0 ] || bad "one-use login asked: status $s: $out"
[ "$(count SASLRequest)" -gt "$asked" ] || bad "one-use login asked: no SASLRequest"
v=$("$tarvix" verify asked.pdf --trust "$keys/ca.pem" 2>&1)
has "$v" "Signature1: valid" || bad "one-use login asked: verify: $v"
grep -rqaF -- "$PW" asked "$TARVIX_HOME" && bad "one-use login asked: the password is in a picture or the profile"
out=$("$tarvix" sign in.pdf -o again.pdf --id "rc:$url" --user alice --password-env PW 2>&1); s=$?
[ $s -eq 0 ] || bad "one-use login again: status $s: $out"
[ "$(count SASLRequest)" -gt "$before" ] || bad "one-use login again: no second SASLRequest"
rm -rf "$TARVIX_HOME"
[ $failed -eq 0 ] && echo "ok: a one-use assertion serves one signing"
demand ""

# A stored login past its expiry (the profile's record set back to 2020): without --user the
# signing is refused naming the missing login, and the stored assertion is gone.
failed=0
TARVIX_HOME=$(mktemp -d)
out=$("$tarvix" sign in.pdf -o fresh.pdf --id "rc:$url" --user alice --password-env PW 2>&1); s=$?
[ $s -eq 0 ] || bad "expired login, first signing: status $s: $out"
past=$(printf '20200101000000Z' | iconv -t UTF-16BE | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
prefs=$TARVIX_HOME/Preferences/Security.prefs
sed -i "s/\(text :SAML_Assertion_Expiration x\)[0-9A-F]*/\1$past/" "$prefs"
has "$("$tarvix" prefs get Security QvkHandler RCV2 2>&1)" "SAML_Assertion_Expiration (text) 20200101000000" ||
  bad "expired login: the record was not set back"
out=$("$tarvix" sign in.pdf -o expired.pdf --id "rc:$url" 2>&1); s=$?
[ $s -eq 1 ] && has "$out" "no valid login" || bad "expired login: status $s: $out"
[ -e expired.pdf ] && bad "expired login: expired.pdf was written"
has "$("$tarvix" prefs get Security QvkHandler RCV2 2>&1)" "EncryptedData" && bad "expired login: the assertion stayed stored"
rm -rf "$TARVIX_HOME"
[ $failed -eq 0 ] && echo "ok: an expired stored login is refused without --user"

# The peer stopped: the connection failure, nothing written.
failed=0
TARVIX_HOME=$(mktemp -d)
stop_peer
out=$("$tarvix" sign in.pdf -o gone.pdf --id "rc:$url" --user alice --password-env PW 2>&1); s=$?
[ $s -eq 1 ] || bad "peer stopped: status $s: $out"
has "$out" "onnect" || bad "peer stopped: no connection failure named: $out"
[ -e gone.pdf ] && bad "peer stopped: gone.pdf was written"
[ $failed -eq 0 ] && echo "ok: a stopped peer signs nothing"

exit $fail
