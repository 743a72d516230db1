#!/usr/bin/env bash
# The settings export console for real, from the viewer's security menu through tarvix open:
# the time-stamp servers chosen, no protection, the save dialog and the certification with a
# digital ID the add-ID wizard made.  The file has one page of 0 0 99 99, passes qpdf --check,
# carries only "SecuritySettings.xml" (xmllint, the chosen group only), and pikepdf finds a
# certification with /DocMDP /P 2 whose byte range openssl cms -verify -binary accepts; the
# console's tree and list show the servers.  Then the file is imported into a fresh profile:
# the import tree starts with the summary, a No to either question leaves every profile file
# byte-identical, an uncertified copy brings its message and no console, and a profile without
# the exporter's key file installs nothing; with "install" as third argument, that key file
# copied, both Yes or a certifier trusted for the run install the exporter's servers.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
exporter_home=$TARVIX_HOME
# The cases below move TARVIX_HOME; the exporter's profile goes at the end too.
trap 'rm -rf "$exporter_home" "$work"' EXIT

import_two_servers

# The certifier's digital ID, made by the add-ID wizard of the signing dialog.
pass=export-pass-48
wizard_certifier_id "$pass"

{
  export_console_servers
  echo '    snapshot'
  export_console_unprotected
  certified_save_script "$work/exported.pdf" "$pass"
} >export.script
out=$("$tarvix" open --script export.script --snapshots "$work/shots" 2>&1) || bad "export: $out"
[ -s exported.pdf ] || { echo "FAIL: no settings file: $out"; exit 1; }
has "$(pdfinfo exported.pdf 2>&1)" "Pages:           1" || bad "not one page"
has "$(pdfinfo -box exported.pdf 2>&1)" "MediaBox:            0.00     0.00    99.00    99.00" ||
  bad "the page box: $(pdfinfo -box exported.pdf 2>&1)"
qpdf --check exported.pdf >check.log 2>&1 || bad "qpdf --check: $(cat check.log)"
[ "$(qpdf --list-attachments exported.pdf | sed 's/ ->.*//')" = SecuritySettings.xml ] ||
  bad "attachments: $(qpdf --list-attachments exported.pdf)"
qpdf --show-attachment=SecuritySettings.xml exported.pdf >settings.xml
xmllint --noout settings.xml || bad "the settings are no XML"
grep -q "<TimeStampServers>" settings.xml || bad "no time-stamp servers: $(cat settings.xml)"
grep -q "TrustedIdentities\|DigitalIDFiles" settings.xml && bad "groups not chosen: $(cat settings.xml)"
[ $failed -eq 0 ] && echo "ok: one page of 99 by 99 carrying the chosen settings only"

# The console's tree shows the category with its sub-category, and the list its entries.
failed=0
shown=$(ls shots/*SecuritySettingsExportConsole.svg 2>/dev/null | head -1)
for text in "Server Connections" "Time-Stamp Server" "Company TSA" "http://tsa.example.com/rfc3161" \
  "Auth TSA" "https://auth.example.net/ts"; do
  grep -q ">[ ▸▾]*$text<" "$shown" 2>/dev/null || bad "the export console does not show \"$text\""
done
[ $failed -eq 0 ] && echo "ok: the export console's tree and list show the chosen servers"

failed=0
mdp=$(PYTHONPATH=$src/tests/support $PY - exported.pdf sig.der signed.bin <<'PYEOF'
import pikepdf, sys
from der_value import der_element
pdf = pikepdf.open(sys.argv[1])
sig = pdf.Root.Perms.DocMDP
refs = [r for r in sig.Reference if r.TransformMethod == "/DocMDP"]
print(int(refs[0].TransformParams.P) if refs else "none")
data = open(sys.argv[1], "rb").read()
r = [int(x) for x in sig.ByteRange]
open(sys.argv[3], "wb").write(data[r[0]:r[0] + r[1]] + data[r[2]:r[2] + r[3]])
open(sys.argv[2], "wb").write(der_element(bytes(sig.Contents)))
PYEOF
)
[ "$mdp" = 2 ] || bad "the certification's /DocMDP /P: $mdp"
openssl cms -verify -binary -inform DER -in sig.der -content signed.bin -CAfile cora.pem \
  -purpose any -out /dev/null >cms.log 2>&1 || bad "openssl cms -verify: $(cat cms.log)"
[ $failed -eq 0 ] && echo "ok: a certification with /DocMDP /P 2 that openssl verifies"

# A first validation of the file makes the profile's files (the validation's defaults, the
# trusted identities) in TARVIX_HOME; an import that installs nothing must then change none.
first_runs() {
  mkdir -p "$TARVIX_HOME"
  "$tarvix" verify exported.pdf >/dev/null 2>&1
  printf 'show-menu "qvkline:SecPolicySecureTask"\n' >first.script
  "$tarvix" open --script first.script >/dev/null 2>&1 || bad "the profile's first run"
}

# Import into a fresh profile, the certifier not trusted: a No to either question leaves the
# profile's files byte-identical.
failed=0
for no in first second; do
  export TARVIX_HOME=$work/import-$no
  first_runs
  (cd "$TARVIX_HOME" && find . -type f -exec sha256sum {} + | sort -k2) >before.txt
  cp "$TARVIX_HOME/Preferences/Security.prefs" "before-$no.prefs"
  {
    echo 'menu "qvkline:SecureUITaskImportSecuritySettings"'
    echo 'file "open"'
    echo "    choose \"$work/exported.pdf\""
    printf 'window "SecuritySettingsImportConsole"\n    snapshot\n    tool "Qvkline:ImportDMBNewToolBar" "Qvkline:ImportSettings"\n'
    if [ $no = first ]; then
      printf 'alert "is not trusted"\n    press 2\n'
    else
      printf 'alert "is not trusted"\n    press 1\nalert "install the settings anyway"\n    press 2\n'
    fi
  } >import-$no.script
  out=$("$tarvix" open --script import-$no.script --snapshots "$work/shots-$no" 2>&1) ||
    bad "import, No to the $no: $out"
  (cd "$TARVIX_HOME" && find . -type f -exec sha256sum {} + | sort -k2) >after.txt
  cmp -s before.txt after.txt || diff <(strings "before-$no.prefs") <(strings "$TARVIX_HOME/Preferences/Security.prefs") | head -20
  cmp -s before.txt after.txt || bad "import, No to the $no: the profile changed: $(diff before.txt after.txt)"
done
[ $failed -eq 0 ] && echo "ok: a No to either question leaves every profile file as it was"
# The import console's tree: the summary first, the category under it.
failed=0
nodes=$(grep -o '<g class="node"[^>]*><text[^>]*>[^<]*<' "$(ls "$work"/shots-first/*.svg | head -1)" |
  sed 's/.*>//; s/<$//' | tr '\n' '|')
[ "$nodes" = "▾ Settings summary|▸ Server Connections|" ] || bad "the import tree: $nodes"
[ $failed -eq 0 ] && echo "ok: the import console's tree starts with the summary"

# An uncertified copy: refused with the message that settings come only from a certified
# document, no console comes and nothing is installed.
failed=0
import_run() { # CASE FILE ANSWERS [--trust CERT]: the import through the menu in a fresh profile
  local name=$1 file=$2 answers=$3
  shift 3
  export TARVIX_HOME=$work/import-$name
  mkdir -p "$TARVIX_HOME"
  {
    echo 'menu "qvkline:SecureUITaskImportSecuritySettings"'
    echo 'file "open"'
    echo "    choose \"$work/$file\""
    printf '%b' "$answers"
  } >import-$name.script
  out=$("$tarvix" open --script import-$name.script "$@" 2>&1) || bad "import, $name: $out"
}
# The servers' listing without the lockbox ID (each installation's own) and "Userid", which the
# FDF import writes beside the lockbox entry and the settings do not carry.
servers() {
  TARVIX_HOME=$1 "$tarvix" prefs get Security QvkHandler TimeStampServers 2>&1 |
    grep -v "LockboxId\|Userid"
}
lockbox_ids() { TARVIX_HOME=$1 "$tarvix" prefs get Security QvkHandler TimeStampServers 2>&1 | grep -c LockboxId; }
$PY -c 'import pikepdf, sys; p = pikepdf.open(sys.argv[1]); del p.Root.Perms; del p.Root.AcroForm; p.save(sys.argv[2])' \
  exported.pdf uncertified.pdf 2>/dev/null || bad "pikepdf: the uncertified copy"
import_run uncertified uncertified.pdf 'alert "can only be installed from a certified document"\n    press 1\n'
has "$(servers "$TARVIX_HOME")" "Company TSA" && bad "uncertified: the servers were installed"
[ $failed -eq 0 ] && echo "ok: an uncertified settings file shows its message and no console"

# The exporter's time-stamp password is protected under its installation's key ("settings.key"
# in the security folder).  A profile without that key (none, or one of its own) installs
# nothing after both Yes: the message names the key file and every profile file stays as it was.
key=$(cd "$exporter_home" && find . -name settings.key | head -1)
[ -n "$key" ] || bad "the exporter has no settings.key"
console='window "SecuritySettingsImportConsole"\n    tool "Qvkline:ImportDMBNewToolBar" "Qvkline:ImportSettings"\n'
yes_answers="$console"'alert "is not trusted"\n    press 1\nalert "install the settings anyway"\n    press 1\n'
failed=0
for own in none fresh; do
  home=$work/import-key-$own
  TARVIX_HOME=$home first_runs
  mkdir -p "$home/$(dirname "$key")"
  if [ $own = fresh ]; then
    head -c 16 /dev/urandom >"$home/$key"
    chmod 600 "$home/$key"
  fi
  (cd "$home" && find . -type f -exec sha256sum {} + | sort -k2) >before.txt
  import_run key-$own exported.pdf "$yes_answers"'alert "protected by another installation"\n    press 1\n'
  (cd "$home" && find . -type f -exec sha256sum {} + | sort -k2) >after.txt
  cmp -s before.txt after.txt || bad "key $own: the profile changed: $(diff before.txt after.txt)"
  has "$(servers "$home")" "Company TSA" && bad "key $own: servers were installed"
  # The same file through a sibling plug-in's import (tarvix prefs import).
  printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\nalert "protected by another installation"\n    press 1\n' >sibling.script
  out=$(TARVIX_HOME=$home "$tarvix" prefs import exported.pdf --script sibling.script 2>&1)
  [ "$out" = "nothing imported" ] || bad "key $own, prefs import: $out"
  (cd "$home" && find . -type f -exec sha256sum {} + | sort -k2) >after.txt
  cmp -s before.txt after.txt || bad "key $own, prefs import: the profile changed: $(diff before.txt after.txt)"
done
[ $failed -eq 0 ] && echo "ok: another installation's key installs nothing and changes no profile file"

# With "install" as third argument: the importer's key file copied from the exporter's, both
# Yes, and a certifier trusted for the run without a question, install the exported group, the
# importer's servers listing as the exporter's (the lockbox ID of a server's password is the
# installation's own).  The password is in no profile file: plain, UTF-16 in either byte order,
# or as hex.
[ "${3:-}" = install ] || exit $fail
exporter=$(servers "$exporter_home")
has "$exporter" "Company TSA" || bad "the exporter's servers: $exporter"
[ "$(lockbox_ids "$exporter_home")" = 1 ] || bad "the exporter's password is in no lockbox entry"
failed=0
with_key() { # CASE: a fresh profile holding the exporter's key file
  mkdir -p "$work/import-$1/$(dirname "$key")"
  install -m 600 "$exporter_home/$key" "$work/import-$1/$key"
}
with_key yes
import_run yes exported.pdf "$yes_answers"'alert "were installed"\n    press 1\n'
[ "$(servers "$TARVIX_HOME")" = "$exporter" ] || bad "both Yes: the servers: $(servers "$TARVIX_HOME")"
[ "$(lockbox_ids "$TARVIX_HOME")" = 1 ] || bad "both Yes: the password's server has no lockbox entry"
with_key trusted
import_run trusted exported.pdf "$console"'alert "were installed"\n    press 1\n' --trust cora.pem
[ "$(servers "$TARVIX_HOME")" = "$exporter" ] || bad "trusted: the servers: $(servers "$TARVIX_HOME")"
[ $failed -eq 0 ] && echo "ok: with the exporter's key, both Yes or a trusted certifier unasked install its servers"
failed=0
for home in "$exporter_home" "$work/import-yes" "$work/import-trusted"; do
  [ "$(stat -c %a "$home/$key" 2>/dev/null)" = 600 ] || bad "$home: the key file is not 0600"
  $PY - "$home" 'Pa55-in-FDF!' <<'PYEOF' || bad "the password is in a profile file of $home"
import os, sys
word = sys.argv[2]
forms = [word.encode(), word.encode("utf-16-le"), word.encode("utf-16-be")]
forms += [f.hex().encode() for f in forms[:3]] + [f.hex().upper().encode() for f in forms[:3]]
hits = []
for top, _, names in os.walk(sys.argv[1]):
    for n in names:
        data = open(os.path.join(top, n), "rb").read()
        hits += [os.path.join(top, n) for f in forms if f in data]
if hits:
    sys.exit("\n".join(hits))
PYEOF
done
[ $failed -eq 0 ] && echo "ok: the key files are 0600 and the password is in no profile file"
exit $fail
