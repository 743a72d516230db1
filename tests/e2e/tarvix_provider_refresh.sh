#!/usr/bin/env bash
# The credential providers read their settings again after a settings import, in the same
# run of tarvix open: the security console lists the profile's digital-ID files, a sibling
# plug-in's import (the menu item Tarvix:ImportSettings, both questions Yes) installs the
# digital-ID file a certified settings file carries, and the console opened again lists it.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

carried_id_settings

files='menu "qvkline:UserSettings"\nwindow "SecurityConsole"\n    expand "Digital IDs"\n    select "Digital ID Files"\n    snapshot\n    press "Close"\n'
printf "$files"'menu "Tarvix:ImportSettings"\nalert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n'"$files" >run.script
mkdir shots
out=$("$tarvix" open settings.pdf --script run.script --snapshots shots 2>&1) || bad "tarvix open: $out"
has "$out" "imported" || bad "the import: $out"
has "$("$tarvix" prefs get Security QvkHandler DigitalIDFiles 2>&1)" "DigitalIDs/cora.p12" ||
  bad "the profile does not list the file"
# The console's pictures in order: those of its first opening, then those of its second.
mapfile -t shots < <(ls shots/*SecurityConsole*.svg)
half=$((${#shots[@]} / 2))
[ "$half" -ge 1 ] || bad "the console's pictures: ${shots[*]}"
for ((i = 0; i < half; i++)); do
  grep -q "cora.p12" "${shots[$i]}" && bad "${shots[$i]} lists the file before the import"
done
grep -q "cora.p12" "${shots[${#shots[@]}-1]}" || bad "the console opened again does not list the imported file"
[ $fail -eq 0 ] && echo "ok: the imported digital-ID file is listed in the same run"
exit $fail
