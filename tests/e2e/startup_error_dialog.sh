#!/usr/bin/env bash
# A start-up step that fails shows the error dialog (not a plain alert): the scripted user
# unfolds its details and closes it, and its pictures hold the failed step's message and the
# host's cause.  The host's entry 564 of "TarvView" (registering a named notification) is made
# to fail; the import step registers one.
set -u
tarvix=$1 bundle=$2
work=$(mktemp -d /tmp/tarvix-error-dialog-XXXXXX)
trap 'rm -rf "$work"' EXIT
export TARVIX_HOME=$work/profile
fail=0
bad() { echo "FAIL: $1"; shift; printf '%s\n' "$@"; fail=1; }

cat >"$work/answers.script" <<'SCRIPT'
dialog "Error"
    press "More >>"
    tab 'Tabs' "Text"
    press "OK"
SCRIPT
out=$("$tarvix" start -v --bundle "$bundle" --fail TarvView:564 --script "$work/answers.script" \
  --snapshots "$work/pictures" 2>&1); rc=$?
[ $rc -eq 1 ] || bad "status $rc, wanted 1" "$out"
grep -qE '^import: +FAIL' <<<"$out" || bad "the import step does not fail" "$out"
grep -q 'step import failed' <<<"$out" || bad "no failure message" "$out"
grep -q 'dialog "Error" opens' <<<"$out" || bad "no error dialog" "$out"
grep -q 'dialog "Error" closes with 1' <<<"$out" || bad "the dialog is not closed with OK" "$out"
grep -qE 'scripted user|unexpected|alert "' <<<"$out" && bad "the scripted user failed or an alert came" "$out"
grep -q 'never used' <<<"$out" && bad "an answer was left" "$out"

# The pictures: opened (folded), before the Details press, and before OK (unfolded).
pictures=$(ls "$work/pictures" 2>/dev/null | tr '\n' ' ')
[ "$pictures" = "001-Error.svg 002-Error.svg 003-Error.svg " ] || bad "pictures: '$pictures'"
opened=$work/pictures/001-Error.svg last=$work/pictures/003-Error.svg
# The alert image (the bundle's A_Alert2_Lg_N.png) as its picture draws it.
alert=$(sha256sum "$bundle/Resources/PNGI/44.png" | cut -c1-64)
for f in "$opened" "$last"; do
  [ -f "$f" ] || continue
  /usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$f" ||
    bad "$f is not well-formed XML"
  grep -q 'The security component could not be started.' "$f" || bad "$f lacks the message"
  grep -q 'Viewer error code: 1073741825' "$f" || bad "$f lacks the host's cause"
  grep -q "data-sha256=\"$alert\"" "$f" || bad "$f lacks the alert icon"
done
[ -f "$opened" ] && ! grep -q 'Error chain' "$opened" || bad "the details are open at first"
[ -f "$last" ] && grep -q 'Error chain' "$last" && grep -q '&lt;&lt; Less' "$last" ||
  bad "the details are not open at the end"

# Without an answer for it the dialog still comes, and the run fails naming it.
out=$("$tarvix" start -v --bundle "$bundle" --fail TarvView:564 2>&1); rc=$?
[ $rc -eq 1 ] && grep -q 'dialog "Error".* would ask the user' <<<"$out" ||
  bad "an unanswered error dialog (status $rc)" "$out"

[ $fail -eq 0 ] && echo "ok: a failing start-up step shows the error dialog"
exit $fail
