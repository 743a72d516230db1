#!/usr/bin/env bash
# The security message bar through tarvix open: a window's message bar asks "SecurityDMB",
# whose tool bar then carries "Qvkline:ShowSecurityProps"; the button is enabled for a
# document with restricted permissions and disabled for one without security.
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
exit $fail
