#!/usr/bin/env bash
# The FDF import dialog through tarvix open FILE.fdf, over copies of the time-stamp FDFs and
# signed FDFs that signed-fdf.py makes with openssl: list and one-line modes, removal down to a
# disabled OK and 'cRem', the success alert switched off for the next run, a failing import (the
# signing server's add-account wizard closed), the import log of two lines, the sender prompts
# as wide as the wider text, and a signed FDF's icon (by the bytes of the bundle image the
# picture shows), its status and its properties.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

fdfs=$src/QvkHandler/engine/Tests/testdata/fdf
pngs=$src/bundle/Resources/PNGI
openssl req -x509 -newkey rsa:2048 -nodes -keyout fdf-signer.key -out fdf-signer.pem -days 30 \
  -subj "/CN=FDF Signer" >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the signer"; exit 1; }
for v in "signed.fdf" "tampered.fdf --tamper" "request.fdf --request"; do
  set -- $v
  $PY "$src/tests/e2e/signed-fdf.py" "$1" fdf-signer.pem fdf-signer.key ${2:-} ||
    { echo "FAIL: the signed FDF $1"; exit 1; }
done
mkdir fixtures && mv signed.fdf tampered.fdf request.fdf fixtures/
cp "$fdfs"/tss-one.fdf "$fdfs"/tss-two.fdf "$fdfs"/tqrv-one.fdf fixtures/

# run CASE PROFILE FIXTURE SCRIPT [tarvix options]: a fresh copy of the fixture opened under
# the script; $status, $pics (the pictures' folder) and the last picture in $svg.
run() {
  local name=$1 profile=$2 fixture=$3 script=$4
  shift 4
  export TARVIX_HOME=$work/home-$profile
  pics=$work/pics-${name// /-}
  rm -rf "$pics"
  cp "fixtures/$fixture" "$fixture"
  printf '%b' "$script" >case.script
  "$tarvix" open "$fixture" --script case.script --snapshots "$pics" "$@" >run.out 2>run.err
  status=$?
  [ $status -eq 0 ] || bad "$name: status $status: $(cat run.err)"
  svg=$(ls "$pics"/*.svg 2>/dev/null | tail -1)
  rm -f "$fixture"
}
# item ID FIELD: the x, y or width of the item's rectangle in the last picture.
item() { grep -o "data-id=\"&apos;$1&apos;\"[^>]*><rect x=\"[0-9]*\" y=\"[0-9]*\" width=\"[0-9]*\"" "$svg" |
  sed -E "s/.* x=\"([0-9]*)\" y=\"([0-9]*)\" width=\"([0-9]*)\"/\\$2/"; }
disabled() { grep -q "data-id=\"$1\"[^>]*data-disabled=\"1\"" "$svg"; }
icon_is() { grep -q "data-id=\"&apos;sIco&apos;\".*data-sha256=\"$(sha256sum "$pngs/$1.png" | cut -c1-64)\"" "$svg"; }

cancel='dialog "Import Data"\n    snapshot\n    press "Cancel"\n'
default_no='alert "Make this the default server?"\n    press "No"\n'
success='alert "The data was imported."\n    press 1\n'

run "list" list tss-two.fdf "$cancel"
grep -q "Company TSA (http://tsa.example.com/rfc3161)" "$svg" && grep -q "data-id=\"&apos;cLst&apos;\"" "$svg" ||
  bad "list: the servers are not listed"
# The prompts: one column as wide as the wider text, right-aligned, the values beside it.
p1=$(($(item sPr1 1) + $(item sPr1 3))) p2=$(($(item sPr2 1) + $(item sPr2 3)))
wider=$(($(item sPr1 3) > $(item sPr2 3) ? $(item sPr1 3) : $(item sPr2 3)))
[ "$p1" = "$p2" ] && [ $((p1 + 8)) = "$(item sNam 1)" ] && [ "$(item sNam 1)" = "$(item sEml 1)" ] &&
  [ $((p1 - wider)) = $(($(item sPr1 1) < $(item sPr2 1) ? $(item sPr1 1) : $(item sPr2 1))) ] ||
  bad "list: the sender prompts are not one column of the wider text's width"
grep -q "data-id=\"&apos;sIco&apos;\"" "$svg" && bad "list: an unsigned FDF shows a signature"
grep -q "data-id=\"&apos;rClu&apos;\"" "$svg" && bad "list: no request, yet the request cluster"

run "one line" line tss-one.fdf "$cancel"
grep -q "data-id=\"&apos;cTxt&apos;\"[^>]*>.*One TSA (http://one.example/ts)" "$svg" || bad "one line: no line"
grep -q "data-id=\"&apos;cLst&apos;\"" "$svg" && bad "one line: a list"

run "removal" removal tss-two.fdf "dialog \"Import Data\"\n    select 'cLst' #0\n    press 'cRem'\n    snapshot\n    select 'cLst' #0\n    press 'cRem'\n    snapshot\n    press \"Cancel\"\n"
grep -q "Company TSA" "$svg" && bad "removal: a removed server is listed"
disabled 1 && disabled "&apos;cRem&apos;" || bad "removal: OK and Remove are not both disabled"

# The success alert ticked once is not shown in the next run of the same profile.
run "success ticked" ticked tss-one.fdf "dialog \"Import Data\"\n    press 1\n${default_no}alert \"The data was imported.\"\n    tick\n    press 1\n"
run "success switched off" ticked tss-two.fdf "dialog \"Import Data\"\n    press 1\n$default_no"
run "success shown" shown tss-two.fdf "dialog \"Import Data\"\n    press 1\n$default_no$success"

# The signing server's add-account wizard closed: nothing imported.
run "failing import" failing tqrv-one.fdf 'dialog "Import Data"\n    press 1\ndialog "#20142"\n    press '"'"'wzCN'"'"'\nalert "The data could not be imported."\n    press 1\n'

# Both servers of the second import are in the list already: two log lines.
run "first import" log tss-two.fdf "dialog \"Import Data\"\n    press 1\n$default_no$success"
run "log" log tss-two.fdf "dialog \"Import Data\"\n    press 1\ndialog \"rtkImportLog\"\n    snapshot\n    dump 'List' \"$work/log.txt\"\n    press 1\n"
[ "$(wc -l <log.txt)" = 2 ] && grep -q "tsa.example.com/rfc3161 is already" log.txt &&
  grep -q "auth.example.net/ts is already" log.txt || bad "log: $(cat log.txt)"
grep -q '>Import Log<' "$svg" || bad "log: not the import log dialog"

# Signed FDFs: the state's icon (87 valid, 85 a problem, 81 invalid) and the status text.
run "signed, unknown signer" signed signed.fdf "$cancel"
icon_is 85 || bad "signed, unknown signer: not the problem icon"
grep -q ">FDF Signer is<" "$svg" || bad "signed, unknown signer: no status"
run "signed, trusted signer" trusted signed.fdf "$cancel" --trust fdf-signer.pem
icon_is 87 || bad "signed, trusted signer: not the valid icon"
run "signed, changed" changed tampered.fdf "$cancel" --trust fdf-signer.pem
icon_is 81 || bad "signed, changed: not the invalid icon"
# The properties of the FDF's signature, closed: the dialog goes on with the state shown.
run "properties" props signed.fdf "dialog \"Import Data\"\n    press 'sVer'\n    snapshot\n    press \"Cancel\"\ndialog \"rtkMultiPanelDlg\"\n    press 2\n" --trust fdf-signer.pem
ls "$pics" | grep -q Signature_Properties || bad "properties: not shown: $(ls "$pics")"
icon_is 87 || bad "properties: not the valid icon afterwards"
run "request" request request.fdf "$cancel" --trust fdf-signer.pem
grep -q "data-id=\"&apos;rClu&apos;\"" "$svg" && grep -q "data-id=\"&apos;rSnd&apos;\"" "$svg" ||
  bad "request: no request cluster"

[ $fail = 0 ] && echo "ok: the FDF import dialog"
exit $fail
