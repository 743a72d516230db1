# Sourced by tarvix_sign_refusals.sh in its working folder (after sign-common.sh): the files
# its table refuses, each made with the real tools, and the peers it refuses to sign with.
#   signer.p12 (legacy), pbes2.p12 (openssl's default, PBES2 with AES), text.p12, empty.p12
#   signer.pem, signer.key, signer.enc.key (passphrase "key-pass"), other.pem, other.key
#   plain.pdf, text.pdf, empty.pdf, locked.pdf (user and owner password), owner.pdf (owner
#   password only), sealed.pdf (tarvix encrypt for signer.pem)
#   libmark.so and copies under other names: its constructor writes the file "marker"
#   hsm/: a SoftHSM2 token "Refusal Token" (PIN 123456) holding signer's key and certificate
#   profiles: profile-file (a regular file), folder-prefs (Security.prefs a folder),
#   sha1-profile and pkcs1-profile (the signature layer's "SignFormat" as an atom)
#   an HTTP peer (http_peer.py) on $port, in peer/, its process $peer; $closed, a port nobody
#   listens on
# Any failure ends the script.
made() { [ $? -eq 0 ] || { cat fixtures.log 2>/dev/null; echo "FAIL: $1"; exit 1; }; }

self_signed_id "Refusal Road Signer"
{
  openssl pkcs12 -export -in signer.pem -inkey signer.key -passout pass:signer-pass -out pbes2.p12 &&
    openssl pkey -in signer.key -aes256 -passout pass:key-pass -out signer.enc.key &&
    openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 30 \
      -subj "/CN=Another Signer"
} >fixtures.log 2>&1
made "the digital ID files"
printf 'not-the-password\n' >wrong
printf 'signer-pass\r\n' >crlf
printf '123456\n' >pin
printf '654321\n' >wrong-pin
chmod 600 wrong crlf pin wrong-pin
$PY -c 'import pikepdf, sys; p = pikepdf.new(); p.add_blank_page(page_size=(612, 792)); p.save(sys.argv[1])' \
  plain.pdf
made "plain.pdf"
qpdf --encrypt user-pass owner-pass 256 -- plain.pdf locked.pdf && qpdf --encrypt "" owner-pass 256 -- plain.pdf owner.pdf
made "the password-protected documents"
"$tarvix" encrypt plain.pdf -o sealed.pdf --recipient signer.pem >fixtures.log 2>&1
made "sealed.pdf"
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >fixtures.log 2>&1
made "signed.pdf"
# sealed.pdf signed: the document opens with the profile's signer.p12, its password typed.
printf 'dialog "Log In"\n    type '"'"'cpwd'"'"' "signer-pass"\n    press default\ndialog "rtkGetSigningParams"\n    press "Sign"\n' \
  >seal-sign.script
"$tarvix" sign sealed.pdf -o sealed-signed.pdf --id signer.p12 --password-file password \
  --script seal-sign.script >fixtures.log 2>&1
made "sealed-signed.pdf"
printf 'just some text, no document\n' >text.pdf
: >empty.pdf
: >empty.p12
mkdir folder.pdf folder.p12 out
printf 'not DER at all\n' >text.p12

# A shared library whose constructor writes the marker; python loading it shows that it does.
printf '#include <stdio.h>\n__attribute__((constructor)) static void mark(void) {\n  FILE* f = fopen(MARKER, "w");\n  if (f) fclose(f);\n}\n' >mark.c
cc -shared -fPIC -DMARKER="\"$work/marker\"" -o libmark.so mark.c
made "cc"
$PY -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1])' "$work/libmark.so"
[ -e marker ] || { echo "FAIL: the library's constructor wrote no marker"; exit 1; }
rm -f marker
for name in e.pdf libmark.so.bak libmark.sox libmark.so.1x libmark; do cp libmark.so "$name"; done
ln -s libmark.so link.pdf
ln -s libmark.so link.p12

# The token: SoftHSM2 with a store of its own, the signer's key and certificate on it.
module=/usr/lib/softhsm/libsofthsm2.so
mkdir -p hsm/tokens
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$work/hsm/tokens" \
  >hsm/softhsm2.conf
export SOFTHSM2_CONF=$work/hsm/softhsm2.conf
tool() { pkcs11-tool --module "$module" --token-label "Refusal Token" --login --pin 123456 "$@"; }
{
  softhsm2-util --init-token --free --label "Refusal Token" --so-pin 87654321 --pin 123456 &&
    openssl x509 -in signer.pem -outform DER -out signer.der &&
    openssl pkcs8 -topk8 -nocrypt -in signer.key -outform DER -out signer.key.der &&
    tool --write-object signer.der --type cert --id 01 --label signer &&
    tool --write-object signer.key.der --type privkey --id 01 --label signer
} >fixtures.log 2>&1
made "the token"

# Profiles tarvix cannot read, and profiles whose signature format is chosen.
: >profile-file
mkdir -p folder-prefs/Preferences/Security.prefs
for p in sha1:orvq.pkcs7.sha1 pkcs1:orvq.x509.rsa_sha1; do
  mkdir -p "${p%%:*}-profile/Preferences"
  printf 'tarvix-preferences 1\nsection :Security\ncab :RizOre\n  atom :SignFormat :%s\nend\neof\n' \
    "${p#*:}" >"${p%%:*}-profile/Preferences/Security.prefs"
done

# The HTTP peer that answers the time-stamp requests badly; a port that refuses.
free_port() { $PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port) closed=$(free_port)
mkdir peer
(cd peer && exec $PY "$src/tests/support/revocation/http_peer.py" "$port" >peer.log 2>&1) &
peer=$!
trap 'kill $peer 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
for _ in $(seq 50); do
  $PY -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break
  sleep 0.1
done
