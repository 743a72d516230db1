#!/usr/bin/env bash
# A preference set in one tarvix run is seen by the next; the file is private to the user.
set -u
tarvix=$1
export TARVIX_HOME=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME"' EXIT
fail=0
"$tarvix" prefs get RizOre Settings Greeting >/dev/null 2>&1 && { echo "FAIL: value before any was set"; fail=1; }
"$tarvix" prefs set RizOre Settings Greeting "Grüße, κόσμε" || { echo "FAIL: set"; fail=1; }
"$tarvix" prefs set RizOre Settings Other one || { echo "FAIL: second set"; fail=1; }
got=$("$tarvix" prefs get RizOre Settings Greeting)
[ "$got" = "Grüße, κόσμε" ] || { echo "FAIL: read back '$got'"; fail=1; }
[ "$("$tarvix" prefs get RizOre Settings Other)" = one ] || { echo "FAIL: second value"; fail=1; }
file=$(find "$TARVIX_HOME" -name 'RizOre.prefs')
[ -n "$file" ] || { echo "FAIL: no preference file"; fail=1; }
[ "$(stat -c %a "$file")" = 600 ] || { echo "FAIL: mode $(stat -c %a "$file")"; fail=1; }
[ $fail -eq 0 ] && echo "ok: preferences persist across runs"
exit $fail
