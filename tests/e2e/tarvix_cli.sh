#!/usr/bin/env bash
# tarvix as a new user meets it: each case is a command, the status it must end with, and a
# text its standard error must hold (standard output for "out:").  Host calls that fail end a
# command with the file and the cause (status 3), never with an abort.
#
# The tests run as root, who writes through file modes, so an unusable profile is made with
# things root cannot write through either: a regular file where the profile folder should be,
# a folder under a regular file, a folder of /proc; a preference file that cannot be replaced
# is a folder standing in its place, and one that cannot be read is a link to /proc/self/mem
# (its first page is never mapped: reading gives EIO).
set -u
tarvix=$1 bundle=$2
work=$(mktemp -d /tmp/tarvix-cli-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0

# expect DESCRIPTION STATUS TEXT COMMAND...: COMMAND ends with STATUS and TEXT is in its
# standard error (or, as "out:TEXT", in its standard output); an empty TEXT wants an empty
# standard error.
expect() {
  local what=$1 want=$2 text=$3; shift 3
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local rc=$? where=err found
  if [ "${text#out:}" != "$text" ]; then where=out text=${text#out:}; fi
  if [ -z "$text" ]; then ! [ -s "$work/err" ]; else grep -qF -- "$text" "$work/$where"; fi
  found=$?
  if [ $rc -ne "$want" ] || [ $found -ne 0 ]; then
    echo "FAIL: $what (status $rc, wanted $want; $where wanted '$text')"
    sed 's/^/  out: /' "$work/out" | head -20; sed 's/^/  err: /' "$work/err" | head -20
    fail=1
  else
    echo "ok: $what"
  fi
}

# Profiles.
file="$work/a-file"; echo "not a folder" >"$file"
good="$work/good"; mkdir -p "$good"
folder_in_place="$work/folder-in-place"; mkdir -p "$folder_in_place/Preferences/Security.prefs"
unreadable="$work/unreadable"; mkdir -p "$unreadable/Preferences"
ln -s /proc/self/mem "$unreadable/Preferences/Security.prefs"
prefs_set() { TARVIX_HOME=$1 "$tarvix" prefs set Security RizOre Greeting hello; }
prefs_get() { TARVIX_HOME=$1 "$tarvix" prefs get Security RizOre "$2"; }
without_profile() { env -u TARVIX_HOME -u XDG_CONFIG_HOME -u HOME "$tarvix" "$@"; }

# Scripts.
printf 'dialog "Log In"\n    frob 1\n' >"$work/bad.script"
printf 'dialog "Log In"\n    fr\0ob 1\n' >"$work/nul.script"
printf 'dialog "Never Shown"\n    press 1\nalert "Nothing like this"\n    press 1\n' >"$work/unused.script"
start() { TARVIX_HOME=$good "$tarvix" start -v --bundle "$bundle" "$@"; }

# A profile that cannot be used or read is refused before anything runs, as the help says.
expect "profile is a regular file" 2 \
  "cannot use the profile folder $file: it is not a folder" prefs_set "$file"
expect "profile under a regular file" 2 \
  "cannot use the profile folder $file/sub: Not a directory" prefs_set "$file/sub"
expect "profile in /proc" 2 "cannot use the profile folder /proc/self: Operation not permitted" \
  prefs_set /proc/self
expect "preference file replaced by a folder: set" 2 \
  "cannot read the profile's preferences $folder_in_place/Preferences/Security.prefs: Is a directory" \
  prefs_set "$folder_in_place"
expect "preference file replaced by a folder: get" 2 \
  "cannot read the profile's preferences $folder_in_place/Preferences/Security.prefs: Is a directory" \
  prefs_get "$folder_in_place" Greeting
expect "preference file that cannot be read: set" 2 \
  "cannot read the profile's preferences $unreadable/Preferences/Security.prefs: Input/output error" \
  prefs_set "$unreadable"
[ -L "$unreadable/Preferences/Security.prefs" ] || { echo "FAIL: the unreadable file was written over"; fail=1; }
expect "set in a good profile" 0 "" prefs_set "$good"
expect "get of a missing key" 1 'no key "Farewell" in cabinet "RizOre" of section "Security"' \
  prefs_get "$good" Farewell
expect "get of a missing cabinet" 1 "no cabinet \"Other\" in section \"Security\" ($good/Preferences/Security.prefs)" \
  env TARVIX_HOME="$good" "$tarvix" prefs get Security Other Greeting
expect "get of a value that is there" 0 "out:hello" prefs_get "$good" Greeting
# set knows the product's sections and cabinets (or the ones the profile holds); get tells
# an unset key's default.
expect "set into a misspelt section" 2 \
  'unknown section "Securty": the product'"'"'s sections are "Security", "FeatureLockdown", "HostedServices", "Viewer"' \
  env TARVIX_HOME="$good" "$tarvix" prefs set --int Securty QvkHandler SigVerificationTime 0
expect "set into a misspelt cabinet" 2 \
  'unknown cabinet "QvkHandlr" in section "Security": its cabinets are "Main", "RizOre", "QvkHandler",' \
  env TARVIX_HOME="$good" "$tarvix" prefs set --int Security QvkHandlr SigVerificationTime 0
! [ -e "$good/Preferences/Securty.prefs" ] || { echo "FAIL: a misspelt section was written"; fail=1; }
expect "get of an unset key with a default" 0 "out:2 (the product's default: not set in the profile)" \
  env TARVIX_HOME="$good" "$tarvix" prefs get Security QvkHandler SigVerificationTime
expect "set of that key" 0 "" \
  env TARVIX_HOME="$good" "$tarvix" prefs set --int Security QvkHandler SigVerificationTime 0
expect "get of it once set" 0 "out:0" \
  env TARVIX_HOME="$good" "$tarvix" prefs get Security QvkHandler SigVerificationTime
grep -q default "$work/out" && { echo "FAIL: a set value was called the default"; fail=1; }
mkdir -p "$work/held/Preferences"
printf 'tarvix-preferences 1\nsection :Own\ncab :Kept\n  int :N 1\nend\neof\n' >"$work/held/Preferences/Own.prefs"
chmod 600 "$work/held/Preferences/Own.prefs"
expect "set into a section the profile holds" 0 "" \
  env TARVIX_HOME="$work/held" "$tarvix" prefs set Own Kept M two
expect "prefs with too few words" 2 "usage: tarvix prefs get" env TARVIX_HOME="$good" "$tarvix" prefs get RizOre
expect "prefs without any profile" 2 "no profile folder: TARVIX_HOME, XDG_CONFIG_HOME and HOME are all unset" \
  without_profile prefs set Security RizOre Greeting hello
expect "start without any profile" 2 "no profile folder" without_profile start --bundle "$bundle"
expect "XDG_CONFIG_HOME names the profile" 0 "" \
  env -u TARVIX_HOME -u HOME XDG_CONFIG_HOME="$work/xdg" "$tarvix" prefs set Security RizOre Greeting hi
[ -f "$work/xdg/tarvix/Preferences/Security.prefs" ] || { echo "FAIL: no file under XDG_CONFIG_HOME"; fail=1; }

expect "start --help" 0 "out:--snapshots DIR" start --help
expect "start --help lists --fail" 0 "out:--fail TABLE:ENTRY[=CODE]" start --help
expect "--bundle without its value" 2 "the value of --bundle is missing" "$tarvix" start --bundle
expect "--script without its value" 2 "the value of --script is missing" start --script
expect "unknown option" 2 'unknown option "--frob" of start' start --frob
expect "missing script file" 2 "cannot read the script $work/none.script: No such file or directory" \
  start --script "$work/none.script"
expect "a folder as --script" 2 "cannot read the script $work: Is a directory" start --script "$work"
expect "script mistake names its file" 2 "$work/bad.script: script line 2: no action \"frob\"" \
  start --script "$work/bad.script"
expect "a NUL byte does not cut the message" 2 "script line 2: no action \"fr\\x00ob\"" \
  start --script "$work/nul.script"
expect "answers never used" 1 "the script's answer for dialog \"Never Shown\" was never used" \
  start --script "$work/unused.script"
grep -qF "the script's answer for alert \"Nothing like this\" was never used" "$work/err" ||
  { echo "FAIL: the unused alert answer is not reported"; fail=1; }
grep -qE "^unload: +ok" "$work/out" || { echo "FAIL: the steps of the unused-answers run"; fail=1; }
expect "a file as --snapshots" 2 "cannot use the snapshot folder $file: Not a directory" \
  start --snapshots "$file"
expect "--fail of an unknown table" 2 "--fail NoSuchTable:3: the host has no table of that name" \
  start --fail NoSuchTable:3
expect "--fail without an entry" 2 'bad --fail value "TarvView" (TABLE:ENTRY[=CODE])' start --fail TarvView
expect "a step that fails says so on standard error" 1 "step import failed" start --without CoreTool
# The preferences written as the plug-in shuts down: a failure is the run's, with its cause.
expect "preferences that cannot be written at shut-down fail the run" 1 \
  "The preferences could not be written." start --fail TarvViewUserInterface:78=00320002
expect "unknown command" 2 'unknown command "frob"' "$tarvix" frob

exit $fail
