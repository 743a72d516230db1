#!/usr/bin/env bash
# tarvix open --script through the viewer's menu item "qvkline:UserSettings": the security
# console opens on a fresh profile with its tree pane 170 wide and the first category selected,
# and Close and the close box both store the bars and the selected category's key; the
# time-stamp servers category shows its list and note; with a digital-ID file in the profile
# (made by the add-ID wizard) two expanded categories are open again at the next run, and one
# collapsed before closing is forgotten; a file category, whose key is its path, is remembered
# by the path's SHA-1 (python3 hashlib), a short key as itself; the file logs in through the
# password dialog titled with its name.  And the scripted user's
# window failures: a window the script does not expect, a node or button the window lacks and
# an unused window answer, each with status 1 and the window and line named.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
console() { # script lines after the window line; the run's output in out, status in s
  printf 'menu "qvkline:UserSettings"\nwindow "SecurityConsole"\n%b' "$1" >console.script
  out=$("$tarvix" open --script console.script --snapshots shots 2>&1); s=$?
}
stored() { "$tarvix" prefs get Security SecurityConsole 2>&1; }
mkdir shots

# A fresh profile: defaults, the first category selected, Close stores them.
console '  snapshot\n  press "Close"\n'
[ $s -eq 0 ] || bad "fresh: status $s: $out"
prefs=$(stored)
has "$prefs" "SVS (int) 170" || bad "fresh: SVS: $prefs"
has "$prefs" "SHS (int) 170" || bad "fresh: SHS: $prefs"
has "$prefs" "Category (binary) $(hex DigitalIDs)" || bad "fresh: the first category: $prefs"
grep -q "Digital IDs sign documents" shots/*.svg || bad "fresh: the first category's note is not shown"
[ $failed -eq 0 ] && echo "ok: a fresh console opens with its defaults and Close stores them"

# The close box stores as Close does; the time-stamp servers show their list and note.
failed=0
rm -f shots/*
console '  select "Time-Stamp Servers"\n  snapshot\n  close\n'
[ $s -eq 0 ] || bad "close box: status $s: $out"
prefs=$(stored)
has "$prefs" "Category (binary) $(hex TimeStampServers)" || bad "close box: the key: $prefs"
has "$prefs" "SVS (int) 170" || bad "close box: SVS: $prefs"
grep -q "Time-stamp servers record" shots/*.svg || bad "the time-stamp servers' note is not shown"
grep -q ">Set Default<" shots/*.svg || bad "the time-stamp servers' tool bar is not shown"
[ $failed -eq 0 ] && echo "ok: the close box stores the state; the time-stamp servers show"

# A digital-ID file in the profile, made by the add-ID wizard.
failed=0
pass=console-pass-48
cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf
wizard_id_script "$work/cora.p12" "$pass" >make.script
"$tarvix" sign form.pdf -o made.pdf --script make.script >make.log 2>&1
[ -s cora.p12 ] || bad "the wizard made no digital-ID file: $(cat make.log)"
console '  expand "Digital IDs"\n  expand "Digital ID Files"\n  press "Close"\n'
[ $s -eq 0 ] || bad "expand: status $s: $out"
prefs=$(stored)
has "$prefs" "0 (binary) $(hex DigitalIDs)" || bad "expand: the first open category: $prefs"
has "$prefs" "1 (binary) $(hex FileDigitalIDs)" || bad "expand: the second open category: $prefs"
rm -f shots/*
console '  snapshot\n  collapse "Digital ID Files"\n  select "cora.p12"\n  press "Close"\n'
[ $s -eq 0 ] || bad "reopen: status $s: $out"
grep -q "▾ Digital IDs" shots/*.svg || bad "reopen: Digital IDs is not open again"
grep -q "▾ Digital ID Files" shots/*.svg || bad "reopen: Digital ID Files is not open again"
prefs=$(stored)
has "$prefs" "1 (binary)" && bad "collapsed: Digital ID Files is still remembered: $prefs"
has "$prefs" "0 (binary) $(hex DigitalIDs)" || bad "collapsed: Digital IDs is forgotten: $prefs"
sha=$($PY -c 'import hashlib, sys; print(hashlib.sha1(sys.argv[1].encode()).hexdigest().upper())' "$work/cora.p12")
has "$prefs" "Category (binary) $sha" || bad "the file's key is not its path's SHA-1 $sha: $prefs"
[ $failed -eq 0 ] && echo "ok: open categories come back, collapsed ones are forgotten, long keys are SHA-1"

# Logging the file in from its category: the password dialog of a file known by its name is
# the small one titled with the file's name, with no certificate button; the right password
# logs the file in.
failed=0
rm -f shots/*
console '  select "Digital ID Files"\n  tool "SCFileListHandler:ToolBar" "SCFileListHandler:Login"\n  snapshot\n  press "Close"\ndialog "cora.p12"\n  snapshot\n  type '"'"'cpwd'"'"' "'"$pass"'"\n  press default\n'
[ $s -eq 0 ] || bad "log in: status $s: $out"
pic=$(ls shots/*.svg 2>/dev/null | grep -v SecurityConsole | head -1)
[ -n "$pic" ] || bad "log in: no picture of the password dialog: $(ls shots)"
[ -n "$pic" ] && grep -q "data-id=\"&apos;Show&apos;\"" "$pic" && bad "log in: the dialog has a certificate button"
[ -n "$pic" ] && grep -q "data-id=\"&apos;Name&apos;\"" "$pic" && bad "log in: the dialog has a name item"
grep -q ">Logged in<" $(ls shots/*SecurityConsole*.svg | tail -1) || bad "log in: the file does not show as logged in"
[ $failed -eq 0 ] && echo "ok: a file logs in through the password dialog titled with its name"

# The window failures, each naming the window and the line.
failed=0
while IFS='|' read -r name script expect; do
  [ -z "$name" ] && continue
  printf '%b' "$script" >fail.script
  out=$("$tarvix" open --script fail.script 2>&1); s=$?
  [ $s -eq 1 ] || bad "$name: status $s: $out"
  has "$out" "$expect" || bad "$name: the output lacks '$expect': $out"
done <<'EOF2'
unexpected|menu "qvkline:UserSettings"\n|unexpected window "SecurityConsole"
no node|menu "qvkline:UserSettings"\nwindow "SecurityConsole"\n  select "Nowhere"\n|window "SecurityConsole" (title "Security Settings") has no tree node "Nowhere" (script line 3)
no button|menu "qvkline:UserSettings"\nwindow "SecurityConsole"\n  press "Help"\n|has no push button "Help" (script line 3)
unused|window "SecurityConsole"\n  close\n|line 1
EOF2
[ $failed -eq 0 ] && echo "ok: the window failures name the window and the line"
for place in "$TARVIX_HOME" shots; do
  holds_secret "$pass" "$place" && bad "$place holds the typed password"
done
exit $fail
