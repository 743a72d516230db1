#!/usr/bin/env bash
# The digital IDs of a settings file through security.importSettings (tarvix js): a settings
# file made with pikepdf and certified by tarvix sign --certify 2 is offered to the digital-ID
# dialog; with the certifier not trusted the two questions come, and both Yes, then the
# password, install the file: it lands cmp-equal in the security folder's "DigitalIDs",
# openssl opens it, and the profile lists it.  A No to the first question answers -1 and writes
# nothing; an uncertified file answers 0 after its message; the password is nowhere in the
# profile.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

carried_id_settings
cp plain.pdf uncertified.pdf
echo 'console.println("installed " + security.importSettings(this, "settings.pdf", false));' >ids.js
echo 'console.println("installed " + security.importSettings(this, "uncertified.pdf", false));' >plain.js
folder() { find "$TARVIX_HOME" -type d -name DigitalIDs | head -1; }

# A No to the first question installs nothing.
cat >no.script <<'EOS'
dialog "rtkImportSecuritySettingsDigitalIDs"
    press 1
alert "not trusted"
    press 2
EOS
out=$("$tarvix" js settings.pdf ids.js --script no.script 2>&1); s=$?
[ $s -eq 0 ] || bad "no: status $s: $out"
has "$out" "installed -1" || bad "no: the answer: $out"
[ -n "$(folder)" ] && [ -e "$(folder)/cora.p12" ] && bad "no: a file was written"
[ $failed -eq 0 ] && echo "ok: declining the certifier installs nothing"

failed=0
cat >yes.script <<'EOS'
dialog "rtkImportSecuritySettingsDigitalIDs"
    press 1
alert "not trusted"
    press 1
alert "install the settings anyway"
    press 1
dialog "#20119"
    type 'cpwd' "cora-pass"
    press 1
EOS
out=$("$tarvix" js settings.pdf ids.js --script yes.script 2>&1); s=$?
[ $s -eq 0 ] || bad "yes: status $s: $out"
has "$out" "installed 1" || bad "yes: the answer: $out"
landed="$(folder)/cora.p12"
cmp -s "$landed" cora.p12 || bad "the installed file differs from the carried one"
openssl pkcs12 -info -noout -legacy -passin pass:cora-pass -in "$landed" >/dev/null 2>&1 ||
  bad "openssl does not open the installed file"
prefs=$("$tarvix" prefs get Security QvkHandler DigitalIDFiles 2>&1)
has "$prefs" "Path (text) $landed" || bad "the profile does not list the file: $prefs"
[ $failed -eq 0 ] && echo "ok: both Yes and the password install the carried file"

failed=0
printf 'alert "only be installed from a certified document"\n    press 1\n' >plain.script
out=$("$tarvix" js uncertified.pdf plain.js --script plain.script 2>&1); s=$?
[ $s -eq 0 ] || bad "uncertified: status $s: $out"
has "$out" "installed 0" || bad "uncertified: the answer: $out"
[ $failed -eq 0 ] && echo "ok: an uncertified file installs nothing"

holds_secret "cora-pass" "$TARVIX_HOME" && bad "the profile holds the typed password"
exit $fail
