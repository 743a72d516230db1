#!/usr/bin/env bash
# The error dialog of a failing start-up step, folded and unfolded ("More >>"): each picture's
# window ends the margin below its lowest shown item, and OK stays inside its row.  The
# pictures are kept in the test's folder of the build for review.
set -u
tarvix=$1 bundle=$2 keep=$3
work=$(mktemp -d /tmp/tarvix-error-layout-XXXXXX)
trap 'rm -rf "$work"' EXIT
export TARVIX_HOME=$work/profile
rm -rf "$keep" && mkdir -p "$keep"
cat >"$work/answers.script" <<'SCRIPT'
dialog "Error"
    snapshot
    press "More >>"
    snapshot
    press "OK"
SCRIPT
out=$("$tarvix" start -v --bundle "$bundle" --fail TarvView:74 --script "$work/answers.script" \
  --snapshots "$keep" 2>&1); rc=$?
fail=0
[ $rc -eq 1 ] || { echo "FAIL: status $rc, wanted 1"; echo "$out"; fail=1; }
folded=$(grep -o 'picture of dialog "Error" (snapshot): [^ ]*' <<<"$out" | sed -n 1p | sed 's/.*: //')
unfolded=$(grep -o 'picture of dialog "Error" (snapshot): [^ ]*' <<<"$out" | sed -n 2p | sed 's/.*: //')
[ -n "$folded" ] && [ -n "$unfolded" ] || { echo "FAIL: no snapshots"; echo "$out"; exit 1; }
case $folded in /*) ;; *) folded=$PWD/$folded ;; esac
case $unfolded in /*) ;; *) unfolded=$PWD/$unfolded ;; esac
grep -q 'More &gt;&gt;' "$folded" || { echo "FAIL: $folded is not the folded dialog"; fail=1; }
grep -q '&lt;&lt; Less' "$unfolded" || { echo "FAIL: $unfolded is not unfolded"; fail=1; }
/usr/bin/python3 "$(dirname "$0")/error_dialog_layout.py" "$folded" "$unfolded" || fail=1
exit $fail
