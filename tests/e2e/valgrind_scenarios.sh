#!/usr/bin/env bash
# tarvix under valgrind's memcheck over a spread of what users do: start, sign, verify,
# encrypt, decrypt, a settings import, the signature properties dialog, a script, cert show,
# the address book as a directory through JavaScript and a contact export.  Any invalid access
# or use of an undefined value, and any definite leak, fails the case with valgrind's report;
# only the dynamic loader's known reports are suppressed (valgrind-loader.supp).
# Arguments: tarvix, the source folder.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
data=$src/RizOre/core/Tests/Directory/testdata
crypt=$src/RizOre/crypt/Tests/testdata

# Runs tarvix under memcheck: its status, or 99 for valgrind's errors (the report in vg.log).
vg() {
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --num-callers=40 --log-file=vg.log \
    --suppressions="$src/tests/e2e/valgrind-loader.supp" "$tarvix" "$@"
}
# case NAME STATUS TARVIX-ARGUMENTS...: one run under memcheck that must end with STATUS.
case_() {
  local name=$1 want=$2 s
  shift 2
  vg "$@" >out.txt 2>err.txt
  s=$?
  if [ $s -eq 99 ]; then
    bad "$name: memcheck: $(grep -v '^==[0-9]*== *$' vg.log | head -80)"
  elif [ $s -ne "$want" ]; then
    bad "$name: status $s, not $want: $(tail -5 err.txt)"
  else
    echo "ok: $name"
  fi
}
# A fresh profile named $1.
home() {
  export TARVIX_HOME=$work/home-$1
  mkdir -p "$TARVIX_HOME"
}
# A profile named $1 whose address book holds the JSON entries $2.
book() {
  home "$1"
  mkdir -p "$TARVIX_HOME/User/Security"
  printf '{"entries": [%s]}\n' "$2" >certs/book.json
  $PY "$data/make_book.py" certs/book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata" ||
    bad "$1: the book"
}

sh "$data/make_certs.sh" certs >certs.log 2>&1 || { cat certs.log; echo "FAIL: certificates"; exit 1; }
rooted_id "Memcheck"
blank_pdf plain.pdf
form=$src/RizOre/core/Tests/testdata/form.pdf
# The signed document the later cases read, made outside valgrind.
home sign
"$tarvix" sign "$form" -o signed.pdf --id signer.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; echo "FAIL: the signed document"; exit 1; }

home start
case_ "start" 0 start
home sign-vg
case_ "sign" 0 sign plain.pdf -o vg-signed.pdf --id signer.p12 --password-file password
home verify
case_ "verify" 0 verify signed.pdf --trust root.pem
home encrypt
case_ "encrypt" 0 encrypt plain.pdf -o sealed.pdf --recipient "$crypt/alice.pem"
case_ "decrypt" 0 decrypt sealed.pdf -o opened.pdf --cert "$crypt/alice.pem" --key "$crypt/alice.key.pem"

# A settings file answered Yes twice.
qpdf --empty base.pdf && mkdir -p settings &&
  printf '<?xml version="1.0"?>\n<SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer><CheckingTime>86400</CheckingTime></OrvaneAutoUpdate></SecuritySettings>' \
    >settings/SecuritySettings.xml &&
  qpdf base.pdf --add-attachment settings/SecuritySettings.xml --key=SecuritySettings.xml -- settings.pdf ||
  bad "the settings file"
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
home import
case_ "settings import" 0 prefs import settings.pdf --script yes.script

# The signature properties dialog after a validation, its Signer tab read.
cat >props.script <<'EOF'
validate "Sig1"
dialog "rtkValidateAlert" always
  press 'Okay'
properties "Sig1"
dialog "rtkMultiPanelDlg"
  tab 'Tabs' #2
  dump 's4a_' "identity.txt"
  press 2
EOF
home props
case_ "the properties dialog" 0 open signed.pdf --script props.script --trust root.pem

printf 'console.println(new Date(0).getUTCFullYear());\n' >print.js
home js
case_ "js" 0 js signed.pdf print.js
[ "$(cat out.txt)" = 1970 ] || bad "js: printed $(cat out.txt)"

home cert
case_ "cert show" 0 cert show root.pem

# The address book as a directory: listed, searched and grouped by directory.js.
book directory '{"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
 {"type": 1, "id": 1002, "cert": "int.der", "viewable": false},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34},
 {"type": 1, "id": 1004, "cert": "sam.der", "trust": 32},
 {"type": 2, "id": 2001, "name": "Ann Contact", "email": "ann@contact.example", "certs": [1003], "encrypt": 1003},
 {"type": 3, "id": 3001, "name": "Friends", "members": [2001]},
 {"type": 3, "id": 3002, "name": ""},
 {"type": 3, "id": 3003, "name": "Work"}'
cp "$src/tests/e2e/directory.js" dir.js
case_ "the directory script" 0 js plain.pdf dir.js

# A contact exported from the trusted-identities manager through the FDF export wizard.
book export '{"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34, "contact": 2001},
 {"type": 2, "id": 2001, "name": "Ann Contact", "certs": [1003], "encrypt": 1003}'
cat >export.script <<EOF
menu "RIZORE:AddressBook"
dialog "rtkAddressBook"
    select 'list' "Ann Contact"
    press 'xprt'
    press 1
dialog "Export Directory Server Settings"
    press 'wzNX'
    type 'name' "Tess Sender"
    type 'mail' "tess@example.org"
    press 'wzNX'
    press 'wzNX'
    press 'wzNX'
    press 'wzNX'
file "save"
    choose "$work/ann.fdf"
EOF
case_ "a contact export" 0 open --script export.script
[ -s ann.fdf ] || bad "a contact export: no FDF written"

exit $fail
