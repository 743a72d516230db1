#!/usr/bin/env bash
# Revocation and time-stamp servers that answer, but not with what was asked (hostile-server.py
# on loopback): a signer whose CRL distribution point is an LDAP or HTTP address, or whose OCSP
# address is an HTTP one, verified with tarvix verify --online, and the --tsa of tarvix sign.
# No answer that is not a CRL, an OCSP response or a time-stamp turns "not checked" into
# "valid": verify exits 1 with the signer not verified, sign exits 1 and writes nothing; and
# standard error names the server, the protocol and the cause, once.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

servers=
trap 'kill $servers 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
loopback_server hostile-server.py http
H="http://127.0.0.1:$port"
loopback_server hostile-server.py ldap
L="ldap://127.0.0.1:$port"

# kind | address | the cause standard error gives after "<what> server <address> (<protocol>): "
cases="crl|$L/cn=none|the directory has no entry cn=none
crl|$L/cn=nosuch|the directory has no such entry
crl|$L/cn=short|the answer was cut short: 7 of 14 bytes came
crl|$L/cn=two|the answer is an empty LDAP message
crl|$L/cn=silent|the search timed out after 30 s
crl|$H/garbage.crl|not a CRL: it begins with 0x3c ('<'), not a SEQUENCE
crl|$H/empty.crl|the answer is empty
crl|$H/404.crl|HTTP status 404
crl|$H/500.crl|HTTP status 500
crl|$H/truncated.crl|the connection ended before the answer was complete
ocsp|$H/garbage/ocsp|not an OCSP response: it begins with 0x3c ('<'), not a SEQUENCE
ocsp|$H/empty/ocsp|the answer is empty
ocsp|$H/404/ocsp|HTTP status 404
ocsp|$H/500/ocsp|HTTP status 500
ocsp|$H/truncated/ocsp|the connection ended before the answer was complete
tsa|$H/garbage/tsa|not a time-stamp response: it begins with 0x3c ('<'), not a SEQUENCE
tsa|$H/empty/tsa|the answer is empty
tsa|$H/404/tsa|HTTP status 404
tsa|$H/500/tsa|HTTP status 500
tsa|$H/truncated/tsa|the connection ended before the answer was complete"

{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
    -subj "/CN=Hostile Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the root"; exit 1; }
printf 'signer-pass\n' >password
chmod 600 password
blank_pdf plain.pdf
# signer name extension-line
signer() {
  {
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=Hostile $1" &&
      printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n%s\n' \
        "$2" >"$1.ext" &&
      openssl x509 -req -in "$1.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
        -extfile "$1.ext" -out "$1.pem" &&
      openssl pkcs12 -export -legacy -in "$1.pem" -inkey "$1.key" -certfile root.pem \
        -name "Hostile $1" -passout pass:signer-pass -out "$1.p12"
  } >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the signer $1"; exit 1; }
}
signer plain ""

# Every case at once: the silent directory is waited out while the others run.
n=0
pids=()
while IFS='|' read -r kind address _; do
  n=$((n + 1))
  case $kind in
  crl) signer "case-$n" "crlDistributionPoints=URI:$address" ;;
  ocsp) signer "case-$n" "authorityInfoAccess=OCSP;URI:$address" ;;
  esac
  if [ "$kind" = tsa ]; then
    (TARVIX_HOME=$(mktemp -d -p "$work") "$tarvix" sign plain.pdf -o "stamped-$n.pdf" \
      --id plain.p12 --password-file password --tsa "$address" >"$n.out" 2>"$n.err"
      echo $? >"$n.status") &
  else
    "$tarvix" sign plain.pdf -o "case-$n.pdf" --id "case-$n.p12" --password-file password \
      >sign.log 2>&1 || { cat sign.log; echo "FAIL: signing case-$n.pdf"; exit 1; }
    (TARVIX_HOME=$(mktemp -d -p "$work") "$tarvix" verify "case-$n.pdf" --trust root.pem \
      --online >"$n.out" 2>"$n.err"
      echo $? >"$n.status") &
  fi
  pids+=($!)
done <<<"$cases"
wait "${pids[@]}"

n=0
while IFS='|' read -r kind address cause; do
  n=$((n + 1))
  failed=0
  out=$(cat "$n.out") err=$(cat "$n.err") status=$(cat "$n.status")
  what=$(case $kind in crl) echo CRL ;; ocsp) echo OCSP ;; tsa) echo time-stamp ;; esac)
  protocol=$(echo "${address%%:*}" | tr a-z A-Z)
  line="$what server $address ($protocol): $cause"
  has "$err" "$line" || bad "$kind $address: no \"$line\" in: $err"
  [ "$(grep -cF "$what server $address " "$n.err")" -eq 1 ] ||
    bad "$kind $address: the server is not named once: $err"
  has "$err" "download error" && bad "$kind $address: the server is named again without its cause: $err"
  [ "$status" -eq 1 ] || bad "$kind $address: status $status: $out $err"
  if [ "$kind" = tsa ]; then
    [ ! -e "stamped-$n.pdf" ] || bad "$kind $address: stamped-$n.pdf was written"
  else
    has "$out" "Signature1: " && ! has "$out" ": valid (" ||
      bad "$kind $address: the signer reads as verified: $out"
  fi
  has "$err" "Sanitizer" || has "$err" "runtime error" && bad "$kind $address: a sanitizer spoke: $err"
  [ $failed -eq 0 ] && echo "ok: $kind $address: $cause"
done <<<"$cases"

[ $fail -eq 0 ] && echo "ok: no server's wrong answer passed for revocation information or a time-stamp"
exit $fail
