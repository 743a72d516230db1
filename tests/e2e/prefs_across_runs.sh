#!/usr/bin/env bash
# A preference set in one tarvix run is seen by the next; the file is private to the user.
set -u
tarvix=$1
export TARVIX_HOME=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME"' EXIT
fail=0
"$tarvix" prefs get Security RizOre Greeting >/dev/null 2>&1 && { echo "FAIL: value before any was set"; fail=1; }
"$tarvix" prefs set Security RizOre Greeting "Grüße, κόσμε" || { echo "FAIL: set"; fail=1; }
"$tarvix" prefs set Security RizOre Other one || { echo "FAIL: second set"; fail=1; }
got=$("$tarvix" prefs get Security RizOre Greeting)
[ "$got" = "Grüße, κόσμε" ] || { echo "FAIL: read back '$got'"; fail=1; }
[ "$("$tarvix" prefs get Security RizOre Other)" = one ] || { echo "FAIL: second value"; fail=1; }
file=$(find "$TARVIX_HOME" -name 'Security.prefs')
[ -n "$file" ] || { echo "FAIL: no preference file"; fail=1; }
[ "$(stat -c %a "$file")" = 600 ] || { echo "FAIL: mode $(stat -c %a "$file")"; fail=1; }
# A null value written to the file is read by a new process as a null under its key.
mkdir -p "$TARVIX_HOME/Preferences"
printf 'tarvix-preferences 1\nsection :Nulls\ncab :C\n  null :K -\n  int :N 1\nend\neof\n' \
  >"$TARVIX_HOME/Preferences/Nulls.prefs"
chmod 600 "$TARVIX_HOME/Preferences/Nulls.prefs"
got=$("$tarvix" prefs get Nulls C K) || { echo "FAIL: null value not found"; fail=1; }
[ "$got" = null ] || { echo "FAIL: null read back as '$got'"; fail=1; }
listing=$("$tarvix" prefs get Nulls C)
[ "$listing" = "$(printf 'K (null) null\nN (int) 1')" ] || { echo "FAIL: listing '$listing'"; fail=1; }
"$tarvix" prefs get Nulls C Missing >/dev/null 2>&1 && { echo "FAIL: a missing key was found"; fail=1; }
[ $fail -eq 0 ] && echo "ok: preferences persist across runs"
exit $fail
