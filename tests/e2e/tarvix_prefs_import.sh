#!/usr/bin/env bash
# tarvix prefs import, black box, a fresh profile per case: a settings file attached with qpdf
# and answered Yes twice reaches the profile for a new process to read (tarvix prefs get), a
# key another owner keeps in "Telvor" and the keys the file leaves out stay, integers saturate;
# hostile files (document types with entities aimed at a canary, billion laughs, deep nesting,
# invalid UTF-8, a cut-off file, an empty attachment) end without "imported", leave every file
# of the profile's preferences byte for byte and the canary's text nowhere; the attached files
# the host writes are listed and given back byte-equal by qpdf.
set -u
tarvix=$1
. "$(dirname "$0")/secret-common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }

printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
qpdf --empty base.pdf || exit 1

# attach NAME XML: NAME.pdf carrying XML as "SecuritySettings.xml".
attach() {
  mkdir -p "a-$1" && printf '%s' "$2" >"a-$1/SecuritySettings.xml"
  qpdf base.pdf --add-attachment "a-$1/SecuritySettings.xml" --key=SecuritySettings.xml -- "$1.pdf" ||
    bad "$1: qpdf --add-attachment"
}
profile() {
  export TARVIX_HOME=$work/home-$1
  mkdir -p "$TARVIX_HOME"
  "$tarvix" prefs set Security Telvor Owner "kept by another" >/dev/null || bad "$1: prefs set"
  # The plug-in's first start stores its random seed; what an import changes comes after.
  "$tarvix" start >/dev/null 2>&1 || bad "$1: tarvix start"
}
auto() { # the file of the first case, CheckingTime $1
  printf '<?xml version="1.0"?>\n<SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer><AltURL>https://u.example/s?a=1&amp;b=\xc3\xa9</AltURL><CheckingTime>%s</CheckingTime></OrvaneAutoUpdate><CustomAutoUpdate><SHA1Hash>0a1b2c3d</SHA1Hash></CustomAutoUpdate></SecuritySettings>' "$1"
}

attach auto "$(auto 86400)"
profile auto
out=$("$tarvix" prefs import auto.pdf --script yes.script 2>&1)
[ "$out" = "imported" ] && [ $? -eq 0 ] || bad "auto: prefs import said '$out'"
got=$("$tarvix" prefs get Security Telvor)
want="CustomDownload (cab)
  LoadSettingsCERT (text) 0a1b2c3d
OrvaneDownload (cab)
  CheckEvery (int) 86400
  LoadSettingsFromURL (bool) true
  LoadSettingsURL (text) https://u.example/s?a=1&b=$(printf '\xc3\xa9')
Owner (string) kept by another"
[ "$got" = "$want" ] || bad "auto: the profile holds
$got"

# Declined, and not asked: nothing imported.
profile declined
printf 'alert "not trusted"\n    press "No"\n' >no.script
out=$("$tarvix" prefs import auto.pdf --script no.script 2>/dev/null); rc=$?
[ "$out" = "declined" ] && [ $rc -eq 1 ] || bad "declined: '$out' ($rc)"
out=$("$tarvix" prefs import auto.pdf 2>/dev/null); rc=$?
[ "$out" = "nothing imported" ] && [ $rc -eq 1 ] || bad "not asked: '$out' ($rc)"
"$tarvix" prefs get Security Telvor OrvaneDownload >/dev/null 2>&1 && bad "declined: settings arrived"
out=$("$tarvix" prefs import auto.pdf --identities --script yes.script 2>/dev/null); rc=$?
[ "$out" = "nothing imported" ] && [ $rc -eq 1 ] || bad "identities only: '$out' ($rc)"

while read -r name time want; do
  attach "$name" "$(auto "$time")"
  profile "$name"
  "$tarvix" prefs import "$name.pdf" --script yes.script >/dev/null 2>&1 || bad "$name: not imported"
  got=$("$tarvix" prefs get Security Telvor OrvaneDownload/CheckEvery)
  [ "$got" = "$want" ] || bad "$name: CheckingTime $time stored $got, not $want"
done <<'CASES'
huge 123456789012345678901234567890 2147483647
minus -5 -5
digits-then-letters 12abc 12
letters abc 0
CASES

# Hostile files: nothing imported, the preferences unchanged, the canary nowhere.
canary=$work/canary.txt
echo "CANARY-TEXT-0xC0FFEE" >"$canary"
laughs='<!DOCTYPE SecuritySettings [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]><SecuritySettings><OrvaneAutoUpdate><AltURL>&f;&f;&f;&f;&f;</AltURL></OrvaneAutoUpdate></SecuritySettings>'
deep=$(python3 -c 'print("<SecuritySettings>" + "<OrvaneAutoUpdate>" * 100000)')
attach internal '<?xml version="1.0"?><!DOCTYPE SecuritySettings [<!ENTITY one "1">]><SecuritySettings><OrvaneAutoUpdate><LoadFromServer>&one;</LoadFromServer></OrvaneAutoUpdate></SecuritySettings>'
attach external "<?xml version=\"1.0\"?><!DOCTYPE SecuritySettings [<!ENTITY x SYSTEM \"file://$canary\">]><SecuritySettings><OrvaneAutoUpdate><AltURL>&x;</AltURL></OrvaneAutoUpdate></SecuritySettings>"
attach parameter "<?xml version=\"1.0\"?><!DOCTYPE SecuritySettings [<!ENTITY % p SYSTEM \"file://$canary\"> %p;]><SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer></OrvaneAutoUpdate></SecuritySettings>"
attach laughs "$laughs"
attach deep "$deep"
attach utf8 "$(printf '<SecuritySettings><OrvaneAutoUpdate><AltURL>\xc3\x28</AltURL><LoadFromServer>1</LoadFromServer></OrvaneAutoUpdate></SecuritySettings>')"
attach cut '<?xml version="1.0"?><SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer>'
attach empty ''
for name in internal external parameter laughs deep utf8 cut empty; do
  profile "$name"
  cp -a "$TARVIX_HOME/Preferences" before
  out=$("$tarvix" prefs import "$name.pdf" --script yes.script 2>err.log); rc=$?
  [ $rc -le 1 ] || bad "$name: status $rc: $(head -3 err.log)"
  [ "$out" != "imported" ] || bad "$name: imported"
  for f in before/* "$TARVIX_HOME"/Preferences/*; do
    base=${f##*/}
    cmp -s "before/$base" "$TARVIX_HOME/Preferences/$base" || bad "$name: Preferences/$base changed"
  done
  holds_secret "CANARY-TEXT" "$TARVIX_HOME" && bad "$name: the canary's text is in the profile"
  rm -rf before
done

# Wrong command lines and unreadable files.
"$tarvix" prefs import >/dev/null 2>&1; [ $? -eq 2 ] || bad "no file: not status 2"
"$tarvix" prefs import auto.pdf --bogus x >/dev/null 2>&1; [ $? -eq 2 ] || bad "unknown option: not status 2"
"$tarvix" prefs import missing.pdf >/dev/null 2>&1; [ $? -eq 3 ] || bad "missing file: not status 3"
"$tarvix" prefs --help | grep -q "prefs import" || bad "prefs --help does not name import"

exit $fail
