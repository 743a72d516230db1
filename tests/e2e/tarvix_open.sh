#!/usr/bin/env bash
# tarvix open, black box, one case per line and a fresh profile each: an unsigned page (pikepdf)
# and a document signed by tarvix sign open and close byte for byte as they were; the committed
# FDF of two time-stamp servers, under a script that confirms "Import Data" and answers the
# default-server question, leaves both servers in the profile for a new process to read and
# none of the FDF's password in it, and the imported FDF removed ("removed servers.fdf"; each
# case opens a fresh copy of the committed file, which stays when the import did not happen);
# and the failures - a menu item or tool bar the viewer lacks,
# a disabled tool button, a file that is neither PDF nor FDF, a missing file, a document its
# security refuses, an answer no dialog used, a dialog the script does not expect, a wrong
# command line, a failing entry of a table the host lacks, the host without its forms layer, a
# mail folder that is a file - each with its status, the step or file named on standard error,
# and nothing written beside the documents or imported into the profile.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Open Road Signer"
blank_pdf plain.pdf
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >sign.log 2>&1 ||
  { cat sign.log; echo "FAIL: the signed document"; exit 1; }
pdfsig signed.pdf 2>/dev/null | grep -q "Signature #1" || { echo "FAIL: pdfsig finds no signature"; exit 1; }
"$tarvix" encrypt plain.pdf -o sealed.pdf --recipient "$src/RizOre/crypt/Tests/testdata/alice.pem" \
  >/dev/null || { echo "FAIL: the sealed document"; exit 1; }
cp "$src/QvkHandler/engine/Tests/testdata/fdf/tss-two.fdf" servers.fdf
echo "a note, not a document" >notes.txt
rm -f signer.key signer.pem signer.p12 password openssl.log sign.log
password=$($PY -c 'import pikepdf, sys
with pikepdf.open(sys.argv[1]) as p:
    print(p.Root.FDF.Qvk.TimeStamp[1].Attr.Password)' servers.fdf)
[ -n "$password" ] || { echo "FAIL: pikepdf reads no password from the FDF"; exit 1; }

import='dialog "Import Data"\n    press 1\nalert "Make this the default server?"\n    press "No"\nalert "The data was imported."\n    press 1\n'
close='tool "Viewer:File" "Viewer:Close"\n'
# What the folder holds, byte for byte (a case's script and messages go to run/).
state() { find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs sha256sum; }
before=$(state)
mkdir run
cp servers.fdf run/servers.master

# case | files | script ("" for none) | status | on standard error | servers imported | FDF removed
while IFS='|' read -r name files script status expect servers gone; do
  [ -z "$name" ] && continue
  failed=0
  cp run/servers.master servers.fdf
  export TARVIX_HOME=$work/home-${name// /-}
  args=()
  if [ -n "$script" ]; then
    printf '%b' "$script" >run/case.script
    args=(--script run/case.script)
  fi
  # shellcheck disable=SC2086
  out=$("$tarvix" open $files "${args[@]}" 2>run/err)
  s=$?
  err=$(cat run/err)
  [ "$s" = "$status" ] || bad "$name: status $s, not $status: $err"
  if [ -n "$expect" ]; then
    has "$err" "$expect" || bad "$name: standard error lacks '$expect': $err"
  else
    [ -z "$err" ] || bad "$name: standard error: $err"
  fi
  [ "$s" != 0 ] || has "$out" "opened" || bad "$name: standard output: $out"
  if [ "$gone" = yes ]; then
    [ ! -e servers.fdf ] || bad "$name: the imported FDF is still there"
    has "$out" "removed servers.fdf" || bad "$name: no removal in: $out"
    cp run/servers.master servers.fdf
  else
    has "$out" "removed" && bad "$name: a file was removed: $out"
  fi
  [ "$(state)" = "$before" ] || bad "$name: the folder changed: $(state)"
  listed=$("$tarvix" prefs get Security QvkHandler TimeStampServers 2>/dev/null | grep -c "Server (text)")
  [ "$listed" = "$servers" ] || bad "$name: $listed servers in the profile, not $servers"
  holds_secret "$password" "$TARVIX_HOME" && bad "$name: the FDF's password is in the profile"
  [ $failed = 0 ] && echo "ok: $name"
done <<EOF
unsigned page|plain.pdf||0||0
signed document|signed.pdf||0||0
both, the front one closed by a step|plain.pdf signed.pdf|$close|0||0
two time-stamp servers from an FDF|servers.fdf|$import|0||2|yes
a menu item the viewer lacks|plain.pdf|menu "No:SuchItem"\n$close|1|script line 1: menu "No:SuchItem": the viewer has no menu item of that name|0
a step after a failing one never runs|plain.pdf|menu "No:SuchItem"\n$close|1|the script's step tool "Viewer:File" "Viewer:Close" never ran (script line 2)|0
a disabled tool button||# no document open\n$close|1|script line 2: tool "Viewer:File" "Viewer:Close": the button is disabled|0
a tool bar the viewer lacks|plain.pdf|tool "No:Bar" "No:Button"\n|1|script line 1: tool "No:Bar" "No:Button": the viewer has no tool bar "No:Bar"|0
neither PDF nor FDF|plain.pdf notes.txt||1|notes.txt is neither a PDF nor an FDF|0
a missing file|plain.pdf missing.pdf||3|cannot read missing.pdf: No such file or directory|0
refused by its security|sealed.pdf|alert "You are not allowed to open this document"\n    press 1\n|1|cannot open sealed.pdf: the document cannot be opened|0
an answer no dialog used|plain.pdf|dialog "Never Shown"\n    press 1\n|1|the script's answer for dialog "Never Shown" was never used (script line 1)|0
a dialog the script does not expect|servers.fdf|# no answers\n|1|unexpected dialog "Import Data"|0
the file named with the unexpected dialog|servers.fdf|# no answers\n|1|the scripted user failed while servers.fdf opened|0
an unknown option|plain.pdf --frob||2|unknown option "--frob" of open|0
a file as the snapshot folder|plain.pdf --snapshots notes.txt||2|cannot use the snapshot folder notes.txt: Not a directory|0
a script with a mistake|plain.pdf|menu NoQuotes\n|2|run/case.script: script line 1: "menu" needs a text in double quotes|0
a failing entry of a table the host lacks|plain.pdf --fail No:Table:3||2|--fail No:Table:3: the host has no table of that name|0
without the forms layer the plug-in does not start|servers.fdf --without Forms||1|step import failed|0
a file as the mail folder|plain.pdf --mail-dir notes.txt||2|cannot use the mail folder notes.txt: not a folder|0
EOF

# The FDF's servers as the new process printed them.
export TARVIX_HOME=$work/home-two-time-stamp-servers-from-an-FDF
listing=$("$tarvix" prefs get Security QvkHandler TimeStampServers)
for server in "Company TSA|http://tsa.example.com/rfc3161" "Auth TSA|https://auth.example.net/ts"; do
  has "$listing" "Name (text) ${server%%|*}" && has "$listing" "Server (text) ${server#*|}" ||
    bad "the profile lacks ${server%%|*}: $listing"
done
# Pictures of the dialogs the FDF brings, in a folder made for them.
export TARVIX_HOME=$work/home-pictures
printf '%b' "$import" >run/import.script
cp run/servers.master servers.fdf
"$tarvix" open servers.fdf --script run/import.script --snapshots run/pictures >/dev/null 2>run/err ||
  bad "open --snapshots: $(cat run/err)"
ls run/pictures/*Import_Data.svg >/dev/null 2>&1 || bad "no picture of Import Data: $(ls run/pictures)"
out=$("$tarvix" open --help)
has "$out" "usage: tarvix open [FILE...] [--script FILE] [--snapshots DIR] [--bundle DIR]" ||
  bad "open --help: $out"
has "$out" "[--without TABLE] [--fail TABLE:ENTRY[=CODE]]" || bad "open --help: $out"
exit $fail
