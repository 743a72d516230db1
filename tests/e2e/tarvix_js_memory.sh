#!/usr/bin/env bash
# A long batch script in bounded memory: tarvix js loops that get the default handler's object
# (a new engine each time) and read isLoggedIn, 2,000 and 32,000 rounds, each run under
# /usr/bin/time.  A handler object (with its engine) that outlives the round the script dropped
# it in makes the long run's peak grow with the rounds; the peaks must stay within 10 MB.  Under
# the address sanitizer the quarantine of freed blocks is kept small, so that freed objects are
# not counted as held ones.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
[ -x /usr/bin/time ] || { echo "FAIL: /usr/bin/time is not installed (Debian package time)"; exit 1; }
if ldd "$tarvix" 2>/dev/null | grep -q libasan; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1"
fi
blank_pdf plain.pdf
limit=$((10 * 1024)) # KiB, as time reports

declare -A peaks
for rounds in 2000 32000; do
  failed=0
  cat >loop.js <<EOF
var logged = 0;
for (var i = 0; i < $rounds; i++) {
  var h = security.getHandler(security.QvklineHandler);
  if (h.isLoggedIn) logged++;
}
console.println("rounds $rounds logged " + logged);
EOF
  out=$(/usr/bin/time -f %M -o "time.$rounds" "$tarvix" js plain.pdf loop.js 2>err.log)
  s=$?
  [ $s -eq 0 ] || bad "$rounds rounds: status $s: $(cat err.log)"
  [ "$out" = "rounds $rounds logged 0" ] || bad "$rounds rounds: standard output: $out"
  peaks[$rounds]=$(tail -n 1 "time.$rounds")
  [ $failed -eq 0 ] && echo "ok: $rounds rounds ran (peak ${peaks[$rounds]} kB)"
done
short=${peaks[2000]:-0} long=${peaks[32000]:-0}
failed=0
[ $((long - short)) -le $limit ] ||
  bad "32,000 rounds peak at $((long >> 10)) MB, 2,000 rounds at $((short >> 10)) MB"
[ $failed -eq 0 ] && echo "ok: 32,000 rounds peak within 10 MB of 2,000 ($long kB, $short kB)"
exit $fail
