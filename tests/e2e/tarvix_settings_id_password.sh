#!/usr/bin/env bash
# The password of a digital-ID file that a certified settings file carries, asked while
# security.importSettings installs it: as the digital-ID files list asks, at most three times;
# three wrong passwords install nothing and leave no file behind, a right one after a wrong
# one installs the file.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

carried_id_settings
echo 'console.println("installed " + security.importSettings(this, "settings.pdf", false));' >ids.js
id=$TARVIX_HOME/User/Security/DigitalIDs/cora.p12

# case | passwords typed, in order | installed | file left (1) or not (0)
while IFS='|' read -r name passwords installed left; do
  [ -z "$name" ] && continue
  failed=0
  rm -f "$id"
  printf 'dialog "rtkImportSecuritySettingsDigitalIDs"\n    press 1\nalert "not trusted"\n    press 1\nalert "install the settings anyway"\n    press 1\n' >id.script
  for p in $passwords; do
    printf 'dialog "#20119"\n    type %s "%s"\n    press 1\n' "'cpwd'" "$p" >>id.script
  done
  out=$("$tarvix" js settings.pdf ids.js --script id.script 2>&1); s=$?
  [ $s -eq 0 ] && has "$out" "installed $installed" || bad "$name: status $s: $out"
  if [ "$left" = 1 ]; then [ -f "$id" ] || bad "$name: no file installed"; fi
  if [ "$left" = 0 ]; then [ -e "$id" ] && bad "$name: the file stayed"; fi
  [ $failed -eq 0 ] && echo "ok: $name"
done <<'CASES'
three wrong passwords|wrong-1 wrong-2 wrong-3|0|0
a wrong password, then the right one|wrong-1 cora-pass|1|1
CASES
exit $fail
