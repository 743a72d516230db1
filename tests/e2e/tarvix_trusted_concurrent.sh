#!/usr/bin/env bash
# Two first runs at once on one fresh profile, each making the address book of trusted
# identities: two `tarvix prefs import --identities` of settings files with different roots,
# started together, five rounds.  Both import without an alert, the book (read by pikepdf)
# holds both roots once each beside its built-in certificates, and nothing is kept aside.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

for n in 1 2; do
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "root$n.key" -subj "/O=Book Tests/CN=Twin Root $n" \
    -days 30 -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
    -out "root$n.pem" >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: root $n"; exit 1; }
  cat >SecuritySettings.xml <<XML
<?xml version="1.0"?>
<SecuritySettings><TrustedIdentities><Identity><ImportAction>1</ImportAction>
<Certificate>$(openssl x509 -in "root$n.pem" -outform DER | base64 -w0)</Certificate>
<Trust><Root>1</Root></Trust>
</Identity></TrustedIdentities></SecuritySettings>
XML
  qpdf --empty base.pdf && qpdf base.pdf --add-attachment SecuritySettings.xml \
    --key=SecuritySettings.xml -- "ids$n.pdf" || { echo "FAIL: ids$n.pdf"; exit 1; }
done
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script

# How many entries of the book $1 hold each root, and its entries in all: "N1 N2 ALL".
held() {
  $PY - "$1" root1.pem root2.pem <<'PYEOF'
import pikepdf, ssl, sys
roots = [ssl.PEM_cert_to_DER_cert(open(p).read()) for p in sys.argv[2:]]
entries = pikepdf.open(sys.argv[1]).Root.Qvk.User.AddressBook.Entries
certs = [bytes(e.Cert) for e in entries if int(e.ABEType) == 1]
print(*[certs.count(r) for r in roots], len(entries))
PYEOF
}

for round in 1 2 3 4 5; do
  failed=0
  export TARVIX_HOME=$work/home-$round
  mkdir -p "$TARVIX_HOME"
  "$tarvix" prefs import ids1.pdf --identities --script yes.script >a.out 2>a.err &
  first=$!
  "$tarvix" prefs import ids2.pdf --identities --script yes.script >b.out 2>b.err &
  second=$!
  wait $first || bad "round $round: the first import: $(cat a.out a.err)"
  wait $second || bad "round $round: the second import: $(cat b.out b.err)"
  for run in a b; do
    [ "$(cat $run.out)" = imported ] || bad "round $round: run $run said $(cat $run.out)"
    [ -s $run.err ] && bad "round $round: run $run: $(cat $run.err)"
  done
  book=$(find "$TARVIX_HOME" -name addressbook.tarvdata | head -1)
  if [ -z "$book" ]; then
    bad "round $round: no address book"
  else
    got=$(held "$book")
    [ "${got% *}" = "1 1" ] || bad "round $round: the roots are held $got times (and entries in all)"
    # The built-in certificates of a new book, once.
    [ "${got##* }" = 4 ] || bad "round $round: $got: the book holds ${got##* } entries, not 4"
  fi
  kept=$(find "$TARVIX_HOME" -name '*unreadable*')
  [ -z "$kept" ] || bad "round $round: kept aside: $kept"
  [ $failed -eq 0 ] && echo "ok: round $round keeps both roots"
done
exit $fail
