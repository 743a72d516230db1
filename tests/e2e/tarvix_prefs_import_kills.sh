#!/usr/bin/env bash
# tarvix prefs import killed (SIGKILL) or terminated (SIGTERM) at random moments, 20 times, each
# time in a fresh copy of a started profile, with a settings file that carries a default
# time-stamp server with its login.  Once one more run has run: no "SecuritySettings.xml", no
# folder of attached files and no install record is left in the temporary folder or the
# profile, and the profile holds both parts or neither.  A preference that names a lockbox entry
# must have its password there: signing with the profile's server (tsa_basic_auth.py on
# loopback) sends the stored login, and the server grants it.  An import that ends on its own
# leaves nothing behind either.
# Arguments: tarvix, the source tree.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/login-tsa-common.sh"
tsa=
trap 'kill $tsa 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT

# The runs' own temporary folder: whatever they leave is theirs.
export TMPDIR=$work/tmp
mkdir -m 700 "$TMPDIR"
self_signed_id "Killed Import Signer"
blank_pdf plain.pdf
start_login_tsa stamper "Right Pass 7"

printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
mkdir a
printf '<?xml version="1.0"?>\n<SecuritySettings><TimeStampServers><Default><Name>Login TSA</Name><URL>http://127.0.0.1:%s/</URL><AuthRequired>1</AuthRequired><User>stamper</User><Password>Right Pass 7</Password></Default></TimeStampServers></SecuritySettings>\n' \
  "$port" >a/SecuritySettings.xml
qpdf --empty base.pdf && qpdf base.pdf --add-attachment a/SecuritySettings.xml \
  --key=SecuritySettings.xml -- servers.pdf || exit 1
base=$work/base
TARVIX_HOME=$base "$tarvix" start >/dev/null 2>&1 || bad "tarvix start"
fresh() { rm -rf "$TARVIX_HOME" && cp -a "$base" "$TARVIX_HOME"; }

leftovers() {
  find "$TMPDIR" "$TARVIX_HOME" \( -name SecuritySettings.xml -o -name 'tarv-attached-*' \
    -o -name SettingsInstall.pending \) 2>/dev/null
}
# Both parts or neither: a preference naming a lockbox entry signs with the stored login.
both_or_neither() {
  "$tarvix" prefs get Security HxPKI Orvane_TSPProvider/LockboxId >/dev/null 2>&1 || return 0
  : >"$work/tsa/logins.log"
  rm -f out.pdf
  out=$("$tarvix" sign plain.pdf -o out.pdf --id signer.p12 --password-file password --format 2 2>&1) ||
    { echo "the signing with the stored login failed: $out"; return 1; }
  has "$(cat "$work/tsa/logins.log")" "granted stamper" ||
    { echo "no login granted: $(cat "$work/tsa/logins.log")"; return 1; }
}

fresh
begun=$(date +%s%N)
out=$("$tarvix" prefs import servers.pdf --script yes.script 2>&1)
whole=$((($(date +%s%N) - begun) / 1000000))
[ "$out" = imported ] || bad "the import said: $out"
[ -z "$(leftovers)" ] || bad "an import that ended left: $(leftovers)"
"$tarvix" prefs get Security HxPKI Orvane_TSPProvider/LockboxId >/dev/null 2>&1 ||
  bad "an import that ended left no lockbox entry"
why=$(both_or_neither) || bad "an import that ended: $why"

for round in $(seq 1 20); do
  failed=0
  signal=KILL
  [ $((round % 2)) -eq 0 ] && signal=TERM
  fresh
  "$tarvix" prefs import servers.pdf --script yes.script >/dev/null 2>&1 & run=$!
  # A moment within a whole import's time.
  at=$(((RANDOM * 32768 + RANDOM) % (whole + 1)))
  sleep "$((at / 1000)).$(printf %03d $((at % 1000)))"
  kill -$signal $run 2>/dev/null
  wait $run 2>/dev/null
  "$tarvix" start >/dev/null 2>&1; s=$?
  [ $s -eq 0 ] || bad "round $round ($signal): the next run's status $s"
  left=$(leftovers)
  [ -z "$left" ] || bad "round $round ($signal): left after the next run: $left"
  why=$(both_or_neither) || bad "round $round ($signal): $why"
  [ $failed -eq 0 ] && echo "ok: round $round ($signal)"
done
exit $fail
