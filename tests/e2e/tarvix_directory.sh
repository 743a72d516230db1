#!/usr/bin/env bash
# The address book as a directory, black box: a document signed by an end entity under the
# scripted book's intermediate and root is verified without --trust as the book's trust says
# (judged against openssl verify, with and without an explicit policy), and the directory
# "Orvane.Nzb.Nzb" lists, searches and groups the book through real JavaScript.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
data=$src/RizOre/core/Tests/Directory/testdata

sh "$data/make_certs.sh" certs >certs.log 2>&1 || { cat certs.log; echo "FAIL: certificates"; exit 1; }
for who in ann bob; do
  openssl pkcs12 -export -legacy -in certs/$who.pem -inkey certs/$who.key -certfile certs/int.pem \
    -name "$who" -passout pass:signer-pass -out $who.p12 >>certs.log 2>&1 ||
    { cat certs.log; echo "FAIL: the ID of $who"; exit 1; }
done
printf 'signer-pass\n' >password
chmod 600 password
blank_pdf plain.pdf
for who in ann bob; do
  TARVIX_HOME=$work/home-sign "$tarvix" sign plain.pdf -o $who.pdf --id $who.p12 \
    --password-file password >sign.log 2>&1 || { cat sign.log; echo "FAIL: signing as $who"; exit 1; }
done

# Writes a profile's book from the JSON entries.
book() {
  export TARVIX_HOME=$work/home-$1
  mkdir -p "$TARVIX_HOME/User/Security"
  printf '{"entries": [%s]}\n' "$2" >certs/book.json
  $PY "$data/make_book.py" certs/book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata" ||
    bad "$1: the book"
}

# case | the root's fields | document | status | the signature's verdict | openssl options
while IFS='|' read -r name fields doc status verdict ossl; do
  [ -z "$name" ] && continue
  failed=0
  book "${name// /-}" "{\"type\": 1, \"id\": 1001, \"cert\": \"root.der\"$fields}"
  out=$("$tarvix" verify $doc.pdf 2>err)
  s=$?
  [ "$s" = "$status" ] || bad "$name: status $s, not $status: $out $(cat err)"
  has "$out" ": $verdict" || bad "$name: $out"
  if [ -n "$ossl" ]; then
    # shellcheck disable=SC2086
    if openssl verify $ossl -CAfile certs/root.pem -untrusted certs/int.pem certs/$doc.pem >/dev/null 2>&1; then
      [ "$status" = 0 ] || bad "$name: openssl accepts what tarvix refuses"
    else
      [ "$status" = 1 ] || bad "$name: openssl refuses what tarvix accepts"
    fi
  fi
  [ $failed = 0 ] && echo "ok: $name"
done <<CASES
a trusted root|, "trust": 96, "usage": 1|ann|0|valid.|-purpose any
the anchor bit alone|, "trust": 64, "usage": 1|ann|1|signer not verified.|
the identity bit alone|, "trust": 32, "usage": 1|ann|1|signer not verified.|
usage 0|, "trust": 96, "usage": 0|ann|1|signer not verified.|
no usage counts as one|, "trust": 96|ann|0|valid.|
a policy the signer carries|, "trust": 96, "usage": 1, "policy": ["1.2.3.4"]|ann|0|valid.|-explicit_policy -policy 1.2.3.4
a policy the signer lacks|, "trust": 96, "usage": 1, "policy": ["1.2.3.4"]|bob|1|invalid.|-explicit_policy -policy 1.2.3.4
CASES

# The directory through the script objects over a book of people.
failed=0
book js '{"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
 {"type": 1, "id": 1002, "cert": "int.der", "viewable": false},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34},
 {"type": 1, "id": 1004, "cert": "sam.der", "trust": 32},
 {"type": 2, "id": 2001, "name": "Ann Contact", "email": "ann@contact.example", "certs": [1003], "encrypt": 1003},
 {"type": 3, "id": 3001, "name": "Friends", "members": [2001]},
 {"type": 3, "id": 3002, "name": ""},
 {"type": 3, "id": 3003, "name": "Work"}'
cp "$src/tests/e2e/directory.js" dir.js
out=$("$tarvix" js plain.pdf dir.js 2>err)
s=$?
[ "$s" = 0 ] || bad "js: status $s: $(cat err)"
expected="1
dirStdEntryDirType,dirStdEntryID,dirStdEntryName,dirStdEntryPrefDirHandlerID,dirStdEntryVersion
Orvane.Nzb.Nzb Orvane.Nzb.Nzb Orvane.DirType.File
default: 0
refused: Some fields of the directory are read-only.
true true false false
2 Friends,Work
3 Ann Contact;Directory Root;Surnamesam
1 ann@contact.example
1 sam.sur@example.org
0"
[ "$out" = "$expected" ] || bad "js: the output was
$out"
[ $failed = 0 ] && echo "ok: the directory through scripts"
# The same people in slapd: patterns holding "(", ")", "\", "*" and non-ASCII find whom
# ldapsearch -x finds with the escaped substring filter on cn and mail.
failed=0
book ldap '{"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34},
 {"type": 1, "id": 1004, "cert": "sam.der", "trust": 32},
 {"type": 2, "id": 2001, "name": "Paren (Lab) Ann", "email": "lab(1)@example.org"},
 {"type": 2, "id": 2002, "name": "Back\\Slash Ops", "email": "back\\ops@example.org"},
 {"type": 2, "id": 2003, "name": "Zoë Ünal", "email": "zoe@example.org"},
 {"type": 2, "id": 2004, "name": "Star*Name", "email": "star*@example.org"},
 {"type": 2, "id": 2005, "name": "Plain Person"}'
cat >patterns.json <<'JSON'
[["fullName", "("], ["fullName", ")"], ["fullName", "*(Lab)*"], ["fullName", "\\"],
 ["fullName", "k\\S"], ["fullName", "*"], ["fullName", "Zoë"], ["fullName", "ë Ü"],
 ["fullName", "Star*Name"], ["fullName", "Ann"], ["fullName", "Ops)"], ["fullName", "Surname"],
 ["email", "(1)"], ["email", "\\ops"], ["email", "star*"], ["email", "@example.org"],
 ["email", "*("], ["email", ")@"]]
JSON
ldap=$src/tests/e2e/directory_ldap.py
$PY "$ldap" script patterns.json ldap.js
"$tarvix" js plain.pdf ldap.js >ldap.out 2>err || bad "ldap js: $(cat err)"
head -1 ldap.out >people.json
$PY "$ldap" ldif people.json "$work/people.ldif" "o=Directory People"
port=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p slapd
sh "$src/tests/support/revocation/slapd_peer.sh" "$work/slapd" "$port" - "$work/people.ldif" \
  "o=Directory People" >slapd/peer.log 2>&1 &
slapd_pid=$!
for _ in $(seq 100); do
  $PY -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break
  sleep 0.1
done
if $PY "$ldap" ldap patterns.json "ldap://127.0.0.1:$port" "o=Directory People" >ldap.want 2>err; then
  tail -n +2 ldap.out >ldap.got
  diff ldap.want ldap.got >ldap.diff || bad "ldap: the directory and ldapsearch differ: $(cat ldap.diff)"
  grep -q "Paren (Lab) Ann" ldap.want && grep -q 'Back\\Slash Ops' ldap.want &&
    grep -q "Zoë Ünal" ldap.want || bad "ldap: people missing from $(cat ldap.want)"
else
  bad "ldapsearch: $(cat err) $(tail -5 slapd/peer.log)"
fi
kill "$slapd_pid"
wait "$slapd_pid" 2>/dev/null
[ $failed = 0 ] && echo "ok: the directory's search as slapd's"
exit $fail
