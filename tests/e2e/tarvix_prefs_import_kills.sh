#!/usr/bin/env bash
# tarvix prefs import killed (SIGKILL) or terminated (SIGTERM) at random moments, 20 times, with
# a settings file that carries a time-stamp server's password: once one more run has run, no
# "SecuritySettings.xml" and no folder of attached files is left in the temporary folder or the
# profile, and the profile still reads.  An import that ends on its own leaves none either.
# Arguments: tarvix, the settings file to attach.
set -u
tarvix=$1 settings=$2
. "$(dirname "$0")/secret-common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; failed=1; }

# The runs' own temporary folder: whatever they leave is theirs.
export TMPDIR=$work/tmp TARVIX_HOME=$work/home
mkdir -m 700 "$TMPDIR" "$TARVIX_HOME"
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
mkdir a && cp "$settings" a/SecuritySettings.xml
qpdf --empty base.pdf && qpdf base.pdf --add-attachment a/SecuritySettings.xml \
  --key=SecuritySettings.xml -- servers.pdf || exit 1
"$tarvix" start >/dev/null 2>&1 || bad "tarvix start"

leftovers() {
  find "$TMPDIR" "$TARVIX_HOME" \( -name SecuritySettings.xml -o -name 'tarv-attached-*' \) 2>/dev/null
}

out=$("$tarvix" prefs import servers.pdf --script yes.script 2>&1)
[ "$out" = imported ] || bad "the import said: $out"
[ -z "$(leftovers)" ] || bad "an import that ended left: $(leftovers)"

for round in $(seq 1 20); do
  failed=0
  signal=KILL
  [ $((round % 2)) -eq 0 ] && signal=TERM
  "$tarvix" prefs import servers.pdf --script yes.script >/dev/null 2>&1 & run=$!
  sleep "0.$((RANDOM % 6))$((RANDOM % 10))"
  kill -$signal $run 2>/dev/null
  wait $run 2>/dev/null
  "$tarvix" prefs get Security Telvor >/dev/null 2>&1; s=$?
  [ $s -le 1 ] || bad "round $round ($signal): the next run's status $s"
  left=$(leftovers)
  [ -z "$left" ] || bad "round $round ($signal): left after the next run: $left"
  [ $failed -eq 0 ] && echo "ok: round $round ($signal)"
done
exit $fail
