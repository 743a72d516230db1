#!/usr/bin/env bash
# The install-action menu of the settings export console, from the viewer's security menu
# through tarvix open: two time-stamp servers imported, the first one's install action set to
# Delete through the list's flyout menu, the file exported and certified.  The list then reads
# "Delete" for that server and "Add" for the other, and the exported XML (xmllint) carries
# ImportAction 3 for the first server only.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

import_two_servers

pass=install-action-pass-31
wizard_certifier_id "$pass"

{
  export_console_servers
  printf '%s\n' '    select "Time-Stamp Server"' \
    '    tool "TimestampServers:Toolbar" "TimestampServers:InstallActionFlyoutButton"' \
    '    press "TimestampServers:Delete"' '    snapshot'
  export_console_unprotected
  certified_save_script "$work/exported.pdf" "$pass"
} >export.script
out=$("$tarvix" open --script export.script --snapshots "$work/shots" 2>&1) || bad "export: $out"
[ -s exported.pdf ] || { echo "FAIL: no settings file: $out"; exit 1; }

# The list as the last snapshot before the export shows it: each server's row with its action.
shown=$(ls shots/*SecuritySettingsExportConsole.svg | tail -1)
rows=$(grep -o '>[^<]*<' "$shown" | tr -d '<>' | grep -v '^[[:space:]]*$' |
  grep -A2 -x 'Company TSA\|Auth TSA' | tr '\n' '|')
[ "$rows" = "Company TSA|http://tsa.example.com/rfc3161|Delete|Auth TSA|https://auth.example.net/ts|Add|" ] ||
  bad "the list after Delete: $rows"

qpdf --show-attachment=SecuritySettings.xml exported.pdf >settings.xml
xmllint --noout settings.xml || bad "the settings are no XML"
action() { xmllint --xpath "string(//TimeStampServers//Server[Name='$1']/ImportAction)" settings.xml; }
[ "$(action 'Company TSA')" = 3 ] && [ "$(action 'Auth TSA')" = 1 ] ||
  bad "the exported install actions: $(action 'Company TSA') $(action 'Auth TSA')"
[ $fail -eq 0 ] && echo "ok: Delete chosen in the install-action menu reads Delete and exports as 3"
exit $fail
