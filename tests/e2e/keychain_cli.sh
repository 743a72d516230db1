#!/usr/bin/env bash
# tarvix keychain: a PKCS#12 file added to the profile becomes a private copy on the search
# list; removing it takes both away; what cannot be added is said, with a status.
set -u
tarvix=$1 fixtures=$2
export TARVIX_HOME=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME"' EXIT
fail=0
check() { # description, status, wanted status, text, wanted part of it ("": no text at all)
  local found=1
  if [ -z "$5" ]; then [ -z "$4" ] && found=0; else [ "${4#*"$5"}" != "$4" ] && found=0; fi
  if [ "$2" -ne "$3" ] || [ $found -ne 0 ]; then
    echo "FAIL: $1 (status $2, wanted $3; text '$4', wanted '$5')"; fail=1
  else
    echo "ok: $1"
  fi
}
folder=$TARVIX_HOME/Keychains
out=$("$tarvix" keychain add "$fixtures/ids.keychain" 2>&1); check "add" $? 0 "$out" ""
out=$("$tarvix" keychain add "$fixtures/open.keychain" 2>&1); check "add another" $? 0 "$out" ""
out=$("$tarvix" keychain list); check "list" $? 0 "$out" $'ids.keychain\nopen.keychain'
cmp -s "$folder/ids.keychain" "$fixtures/ids.keychain" || { echo "FAIL: copy differs"; fail=1; }
[ "$(stat -c %a "$folder/ids.keychain")" = 600 ] || { echo "FAIL: keychain mode"; fail=1; }
[ "$(stat -c %a "$folder/search-list")" = 600 ] || { echo "FAIL: list mode"; fail=1; }
[ "$(stat -c %a "$folder")" = 700 ] || { echo "FAIL: folder mode"; fail=1; }
out=$("$tarvix" keychain add "$fixtures/ids.keychain" 2>&1)
check "add twice" $? 1 "$out" 'tarvix: a keychain named "ids.keychain" is already on the search list'
out=$("$tarvix" keychain add "$fixtures/ca.der" 2>&1)
check "add a certificate" $? 1 "$out" "ca.der: not a PKCS#12 file"
out=$("$tarvix" keychain add "$fixtures/missing" 2>&1)
check "add a missing file" $? 3 "$out" "cannot read $fixtures/missing: No such file or directory"
out=$("$tarvix" keychain remove ids.keychain 2>&1); check "remove" $? 0 "$out" ""
out=$("$tarvix" keychain list); check "list after remove" $? 0 "$out" "open.keychain"
[ -e "$folder/ids.keychain" ] && { echo "FAIL: removed file is still there"; fail=1; }
out=$("$tarvix" keychain remove ids.keychain 2>&1)
check "remove twice" $? 1 "$out" 'no keychain named "ids.keychain" on the search list'
out=$("$tarvix" keychain frob 2>&1); check "unknown verb" $? 2 "$out" "usage: tarvix keychain add FILE"
exit $fail
