#!/usr/bin/env bash
# tarvix verify of signatures whose signer's key usage does or does not allow signing: signers
# made by openssl (keyUsage digitalSignature; keyEncipherment only), a detached CMS value over
# the byte range of the form fixture made by openssl cms (QvkHandler/engine/Tests/testdata/
# usage-signed.py).  openssl cms accepts both values for any purpose and refuses the
# keyEncipherment signer for S/MIME signing; tarvix verify with the root trusted reads the first
# valid and the second not, exit 1, with the key-usage reason on its line.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
$PY "$src/QvkHandler/engine/Tests/testdata/usage-signed.py" "$src" "$work" \
  digitalSignature keyEncipherment >/dev/null 2>&1 || { echo "FAIL: the signed files"; exit 1; }
openssl x509 -in "$work/keyEncipherment.pem" -noout -ext keyUsage | grep -qx ' *Key Encipherment' ||
  bad "the signer's key usage is not keyEncipherment alone"
# The reason as the string table words it.
reason=$(awk -F'\t' '$2 == "IDS_NotAnSigningCert" { print $3 }' "$src/bundle/Resources/strings.txt")
[ -n "$reason" ] || bad "no text for the reason"

# The CMS value and the bytes it signs, as the dictionary's /ByteRange and /Contents give them.
extract() {
  PYTHONPATH=$src/tests/support $PY - "$1" "$2" <<'EOF'
import re, sys
from der_value import der_element
data = open(sys.argv[1], "rb").read()
at = data.rindex(b"/ByteRange [")
a, b, c, d = [int(x) for x in re.match(rb"/ByteRange \[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)", data[at:]).groups()]
open(sys.argv[2] + ".bin", "wb").write(data[a:a + b] + data[c:c + d])
open(sys.argv[2] + ".der", "wb").write(der_element(bytes.fromhex(data[a + b + 1:c - 1].decode())))
EOF
}
for who in digitalSignature keyEncipherment; do
  extract "$work/$who.pdf" "$work/$who" || bad "$who: the value"
  openssl cms -verify -binary -inform DER -in "$work/$who.der" -content "$work/$who.bin" \
    -CAfile "$work/root.pem" -purpose any -out /dev/null 2>/dev/null ||
    bad "$who: openssl cms does not verify the value"
done
openssl cms -verify -binary -inform DER -in "$work/keyEncipherment.der" \
  -content "$work/keyEncipherment.bin" -CAfile "$work/root.pem" -out /dev/null 2>/dev/null &&
  bad "openssl cms accepts the keyEncipherment signer for signing"

# case | file | status | words the line holds | words it must not hold
while IFS='|' read -r name file status want refuse; do
  [ -z "$name" ] && continue
  export TARVIX_HOME=$(mktemp -d -p "$work")
  out=$("$tarvix" verify "$work/$file" --trust "$work/root.pem" 2>"$work/stderr")
  s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out $(cat "$work/stderr")"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || bad "$name: not one line: $out"
  IFS=';' read -ra words <<<"$want"
  for w in "${words[@]}"; do
    [ "${w/REASON/$reason}" != "$w" ] && w=${w/REASON/$reason}
    [ "${out#*"$w"}" != "$out" ] || bad "$name: no \"$w\" in: $out"
  done
  if [ -n "$refuse" ]; then
    [ "${refuse/REASON/$reason}" != "$refuse" ] && refuse=${refuse/REASON/$reason}
    [ "${out#*"$refuse"}" = "$out" ] || bad "$name: \"$refuse\" in: $out"
  fi
  [ $fail -eq 0 ] && echo "ok: $name"
done <<EOF2
may sign|digitalSignature.pdf|0|Sig1: valid.;Signed by "Signer digitalSignature";[validity 4, digest 7, idPriv 11]|REASON
keyEncipherment only|keyEncipherment.pdf|1|Sig1: invalid.;Signed by "Signer keyEncipherment";[validity 2, digest 7, idPriv 2];REASON|Sig1: valid
EOF2
exit $fail
