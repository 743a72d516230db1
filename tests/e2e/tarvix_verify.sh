#!/usr/bin/env bash
# tarvix verify over signatures made without the system (openssl over the byte range of the
# signature core's form, certificates from python3-cryptography): a line and an exit status per
# case of the table; the run's trusted certificates leave the profile with the run; unsigned,
# unreadable and wrongly named inputs.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
export TARVIX_HOME=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME" "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
$PY "$src/tests/e2e/openssl-signed.py" "$src" "$work" || { echo "FAIL: the signed files"; exit 1; }
sed 's/(a note)/(b note)/' "$work/valid.pdf" >"$work/changed.pdf"
cmp -s "$work/valid.pdf" "$work/changed.pdf" && bad "the byte was not changed"
for f in valid expired; do
  qpdf --check "$work/$f.pdf" >/dev/null || bad "$f: qpdf --check"
done
time="time D:20240101120000Z"
# case | file | trusted root | status | line
while IFS='|' read -r name file root status line; do
  [ -z "$name" ] && continue
  args=()
  [ -n "$root" ] && args=(--trust "$work/$root")
  out=$("$tarvix" verify "$work/$file" "${args[@]}" 2>&1)
  s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  [ "$out" = "Sig1: $line, $time" ] || bad "$name: line \"$out\""
  [ $fail -eq 0 ] && echo "ok: $name"
done <<EOF2
valid|valid.pdf|root.pem|0|valid (validity 4), signer "Road Signer"
one byte changed|changed.pdf|root.pem|1|invalid (validity 2), signer "Road Signer"
untrusted root|valid.pdf|other-root.pem|1|signer not verified (validity 3), signer "Road Signer"
no root trusted|valid.pdf||1|signer not verified (validity 3), signer "Road Signer"
expired signer|expired.pdf|root.pem|1|signer not verified (validity 3), signer "Road Expired"
EOF2
# The trust was for the run only.
grep -rq "RunTrustedCertificates" "$TARVIX_HOME" && bad "the run's trusted certificates stayed in the profile"
# Unsigned, unreadable, usage.
out=$("$tarvix" verify "$src/RizOre/core/Tests/testdata/form.pdf" 2>&1); s=$?
[ $s -eq 1 ] && [ "${out#*has no signature}" != "$out" ] || bad "unsigned: status $s: $out"
out=$("$tarvix" verify "$work/missing.pdf" 2>&1); s=$?
[ $s -eq 3 ] && [ "${out#*cannot read $work/missing.pdf: No such file}" != "$out" ] ||
  bad "missing file: status $s: $out"
out=$("$tarvix" verify "$work/valid.pdf" --trust "$work/valid.pdf" 2>&1); s=$?
[ $s -eq 3 ] && [ "${out#*cannot read the certificate $work/valid.pdf}" != "$out" ] ||
  bad "a trust file that is no certificate: status $s: $out"
"$tarvix" verify >/dev/null 2>&1; s=$?
[ $s -eq 2 ] || bad "no file: status $s"
"$tarvix" verify "$work/valid.pdf" --nope x >/dev/null 2>&1; s=$?
[ $s -eq 2 ] || bad "unknown option: status $s"
"$tarvix" verify --help | grep -q "usage: tarvix verify" || bad "--help"
[ $fail -eq 0 ] && echo "ok: refusals"
exit $fail
