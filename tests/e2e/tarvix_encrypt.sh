#!/usr/bin/env bash
# tarvix encrypt seals a document (text page, attachment, metadata) for alice (every
# permission) and bob (copy only, no printing) with AES-128, AES-256 and RC4.  Judged without
# the host: each /Recipients string opens with openssl cms for its group only, to the seed and
# the group's mask, under des-ede3-cbc with an IV of its own; the key derived from seed and
# stored envelopes opens the file in qpdf (the dictionary swapped for a Standard one) and
# decrypts to the page text and the attachment, which pikepdf reads.  Judged by the host:
# tarvix decrypt opens it for either recipient and refuses carol; bob may copy, not print.
# A file sealed by a Python script alone (openssl envelopes, AES-128 per object by
# python3-cryptography) opens in the host too.  A passphrase-protected key opens with
# --key-password-file or --key-password-env and is refused without one, never asked for at the
# terminal (a pseudo-terminal is there to be asked at), and with a wrong one.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
data=$src/RizOre/crypt/Tests/testdata plain=$src/host/tests/testdata/secure-plain.pdf
support=$src/tests/support here=$src/tests/e2e
export TARVIX_HOME=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME" "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
text=$(pdftotext "$plain" -)
note=$(qpdf --show-attachment=note.txt "$plain")
for cipher in aes128 aes256 rc4; do
  out=$work/$cipher.pdf
  "$tarvix" encrypt "$plain" -o "$out" --cipher $cipher --recipient "$data/alice.pem" \
    --recipient "$data/bob.pem:3" >/dev/null || { bad "$cipher: encrypt failed"; continue; }
  grep -aq "Sealed for two" "$out" && bad "$cipher: the page text is in the clear"
  # Documents get the bits any new file gets under the umask, as cp gives them.
  [ "$(stat -c %a "$out")" = "$(printf '%o' $((0666 & ~$(umask))))" ] ||
    bad "$cipher: the bits of OUT are $(stat -c %a "$out")"
  mkdir -p "$work/$cipher"
  a=$($PY "$here/recipients-key.py" "$out" "$data/alice.pem" "$data/alice.key.pem" "$work/$cipher")
  b=$($PY "$here/recipients-key.py" "$out" "$data/bob.pem" "$data/bob.key.pem")
  [ "$(sed -n 2,3p <<<"$a")" = $'ffffffff\n10' ] || bad "$cipher: alice's envelope: $a"
  [ "$(sed -n 2,3p <<<"$b")" = $'00000211\n01' ] || bad "$cipher: bob's envelope: $b"
  key=$(head -1 <<<"$a")
  [ "$key" = "$(head -1 <<<"$b")" ] || bad "$cipher: the recipients derive different keys"
  $PY "$here/recipients-key.py" "$out" "$data/carol.pem" "$data/carol.key.pem" >/dev/null 2>&1 &&
    bad "$cipher: carol opens an envelope"
  iv() { openssl cms -cmsout -print -inform DER -in "$1" | grep -A2 "des-ede3-cbc" | tail -1; }
  [ -n "$(iv "$work/$cipher/env-0.der")" ] || bad "$cipher: envelope is not des-ede3-cbc"
  [ "$(iv "$work/$cipher/env-0.der")" != "$(iv "$work/$cipher/env-1.der")" ] ||
    bad "$cipher: the envelopes share an IV"
  $PY "$support/swap-standard.py" "$out" "$work/std.pdf"
  pw="--password=$key --password-is-hex-key"
  qpdf $pw --check "$work/std.pdf" >/dev/null || bad "$cipher: qpdf --check"
  qpdf $pw --decrypt "$work/std.pdf" "$work/clear.pdf" || bad "$cipher: qpdf --decrypt"
  [ "$(pdftotext "$work/clear.pdf" -)" = "$text" ] || bad "$cipher: page text after qpdf"
  [ "$(qpdf --show-attachment=note.txt "$work/clear.pdf")" = "$note" ] || bad "$cipher: attachment"
  $PY -c 'import pikepdf, sys; p = pikepdf.open(sys.argv[1]); assert not p.is_encrypted
assert p.attachments["note.txt"].get_file().read_bytes() == open(sys.argv[2], "rb").read()' \
    "$work/clear.pdf" <(printf '%s\n' "$note") || bad "$cipher: pikepdf"
  r=$("$tarvix" decrypt "$out" -o "$work/bob.pdf" --cert "$data/bob.pem" --key "$data/bob.key.pem")
  [ "$(head -2 <<<"$r")" = $'print: denied\ncopy: granted' ] || bad "$cipher: bob's permissions: $r"
  [ "$(pdftotext "$work/bob.pdf" -)" = "$text" ] || bad "$cipher: page text after the host"
  [ "$(stat -c %a "$work/bob.pdf")" = "$(printf '%o' $((0666 & ~$(umask))))" ] ||
    bad "$cipher: the bits of the decrypted OUT are $(stat -c %a "$work/bob.pdf")"
  r=$("$tarvix" decrypt "$out" -o "$work/alice.pdf" --cert "$data/alice.pem" --key "$data/alice.key.pem")
  [ "$(head -2 <<<"$r")" = $'print: granted\ncopy: granted' ] || bad "$cipher: alice's permissions: $r"
  r=$("$tarvix" decrypt "$out" -o "$work/carol.pdf" --cert "$data/carol.pem" --key "$data/carol.key.pem" 2>&1)
  s=$?
  [ $s -ne 0 ] && [ "${r#*none of the digital IDs given is a recipient}" != "$r" ] ||
    bad "$cipher: carol is not refused clearly (status $s): $r"
  [ -e "$work/carol.pdf" ] && bad "$cipher: a file was written for carol"
  echo "ok: $cipher"
done
# Damaged dictionaries (lengths kept, so every offset stays): refused, nothing written.
for edit in 's|/Length 128/Recipients|/Length  44/Recipients|' 's|/CFM /AESV2|/CFX /AESV2|' \
            's|/CFM /AESV2|/CFM /ABCV2|'; do
  sed "$edit" "$work/aes128.pdf" >"$work/hostile.pdf"
  cmp -s "$work/hostile.pdf" "$work/aes128.pdf" && { bad "hostile edit $edit did not apply"; continue; }
  r=$("$tarvix" decrypt "$work/hostile.pdf" -o "$work/hostile-out.pdf" --cert "$data/alice.pem" \
      --key "$data/alice.key.pem" 2>&1)
  s=$?
  [ $s -ne 0 ] && [ "${r#*encryption dictionary cannot be read}" != "$r" ] ||
    bad "hostile $edit: status $s: $r"
  [ -e "$work/hostile-out.pdf" ] && bad "hostile $edit: a file was written"
done
[ $fail -eq 0 ] && echo "ok: damaged dictionaries"
$PY "$here/python-seal.py" "$plain" "$work/py.pdf" "$data/alice.pem" "$data/bob.pem"
"$tarvix" decrypt "$work/py.pdf" -o "$work/py-clear.pdf" --cert "$data/bob.pem" \
  --key "$data/bob.key.pem" >/dev/null || bad "the Python-sealed file does not open"
[ "$(pdftotext "$work/py-clear.pdf" -)" = "$text" ] || bad "Python-sealed: page text"
[ "$(qpdf --show-attachment=note.txt "$work/py-clear.pdf")" = "$note" ] || bad "Python-sealed: attachment"
[ $fail -eq 0 ] && echo "ok: Python-sealed"
# A passphrase-protected key: bob's, under AES-256 by openssl.
openssl pkey -in "$data/bob.key.pem" -aes256 -passout pass:bob-secret -out "$work/bob.enc.pem" ||
  bad "the protected key"
printf 'bob-secret\r\n' >"$work/pass-crlf"
printf 'bob-secret\n' >"$work/pass-lf"
printf 'not-bob\n' >"$work/pass-wrong"
for source in "--key-password-file $work/pass-crlf" "--key-password-file $work/pass-lf" \
              "--key-password-env BOB_PASS"; do
  rm -f "$work/bob-pw.pdf"
  r=$(BOB_PASS=bob-secret "$tarvix" decrypt "$work/aes128.pdf" -o "$work/bob-pw.pdf" \
      --cert "$data/bob.pem" --key "$work/bob.enc.pem" $source </dev/null 2>&1); s=$?
  [ $s -eq 0 ] && [ "$(pdftotext "$work/bob-pw.pdf" -)" = "$text" ] ||
    bad "protected key, $source: status $s: $r"
done
# No password and a terminal: refused at once, nothing asked, nothing written.
r=$($PY - "$tarvix" decrypt "$work/aes128.pdf" -o "$work/bob-none.pdf" --cert "$data/bob.pem" \
    --key "$work/bob.enc.pem" <<'EOP'
import os, pty, sys, signal
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
    if b"pass phrase" in out.lower() or b"password:" in out.lower():
        os.kill(pid, signal.SIGKILL)
        out += b"\n(asked at the terminal)"
        break
_, status = os.waitpid(pid, 0)
sys.stdout.write(out.decode(errors="replace"))
print("\nstatus", os.waitstatus_to_exitcode(status))
EOP
)
[ "${r#*protected by a passphrase: give it with --key-password-file}" != "$r" ] &&
  [ "${r#*status 2}" != "$r" ] || bad "protected key without a password: $r"
[ -e "$work/bob-none.pdf" ] && bad "protected key without a password: a file was written"
# Standard input closed: the same.
r=$("$tarvix" decrypt "$work/aes128.pdf" -o "$work/bob-none.pdf" --cert "$data/bob.pem" \
    --key "$work/bob.enc.pem" <&- 2>&1); s=$?
[ $s -eq 2 ] && [ "${r#*protected by a passphrase}" != "$r" ] ||
  bad "protected key, standard input closed: status $s: $r"
# A wrong password; an unreadable password file; an unset variable; both sources.
while IFS='|' read -r what opts status text; do
  [ -z "$what" ] && continue
  r=$("$tarvix" decrypt "$work/aes128.pdf" -o "$work/bob-none.pdf" --cert "$data/bob.pem" \
      --key "$work/bob.enc.pem" $opts </dev/null 2>&1); s=$?
  [ $s -eq "$status" ] && [ "${r#*$text}" != "$r" ] || bad "$what: status $s: $r"
  [ -e "$work/bob-none.pdf" ] && bad "$what: a file was written"
done <<EOF2
wrong password|--key-password-file $work/pass-wrong|1|the passphrase of the key $work/bob.enc.pem is wrong
missing password file|--key-password-file $work/nothing|3|cannot read the password file $work/nothing: No such file
unset variable|--key-password-env TARVIX_NOT_SET_ANYWHERE|2|the environment variable TARVIX_NOT_SET_ANYWHERE is not set
both sources|--key-password-file $work/pass-lf --key-password-env BOB_PASS|2|--key-password-file and --key-password-env exclude each other
EOF2
[ $fail -eq 0 ] && echo "ok: protected keys"
exit $fail
