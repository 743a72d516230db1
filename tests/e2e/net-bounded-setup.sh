# Sourced by tarvix_net_bounded.sh and bench/net_bounded_bench.sh after sign-common.sh: the
# loopback servers whose answers never end (endless-server.py, each in a folder of its own and
# stopped by its process id on exit), a root and one signer per address that openssl made, a
# document signed by each for tarvix verify --online, and the cases:
#   cases          lines "name|kind|address": kind ocsp or crl (the signer's OCSP address or
#                  CRL distribution point, verified), or tsa (the --tsa of tarvix sign)
#   run_case       kind address n: runs case n under /usr/bin/time -v in a fresh profile and
#                  sets status, out, err, peak (kB) and wall (s)
#   asked kind address  whether the server was asked for the address (its requests.log)
servers=
trap 'kill $servers 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
# Starts endless-server.py $1 in $work/$1 and sets port once it listens.
endless_server() { loopback_server endless-server.py "$1"; }
endless_server http
H="http://127.0.0.1:$port"
endless_server ldap
L="ldap://127.0.0.1:$port"
closed=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

cases="OCSP answer without a length|ocsp|$H/ocsp
OCSP answer in chunks|ocsp|$H/chunked/ocsp
CRL without a length|crl|$H/ca.crl
CRL in chunks|crl|$H/chunked/ca.crl
CRL of 1.5 GB by its length|crl|$H/length/ca.crl
LDAP value of 1.5 GB|crl|$L/cn=huge
LDAP entries without end|crl|$L/cn=many
time-stamp answer without a length|tsa|$H/tsa
time-stamp answer in chunks|tsa|$H/chunked/tsa"
# The run the others are measured against: a CRL distribution point where nothing listens.
baseline="http://127.0.0.1:$closed/ca.crl"

# The root, a signer without addresses (plain.p12) and, for case n, a signer with its
# address whose signature of plain.pdf is case-n.pdf.
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
    -subj "/CN=Endless Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the root"; exit 1; }
printf 'signer-pass\n' >password
chmod 600 password
blank_pdf plain.pdf
# signer name extension-line
signer() {
  {
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=Endless $1" &&
      printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n%s\n' \
        "$2" >"$1.ext" &&
      openssl x509 -req -in "$1.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
        -extfile "$1.ext" -out "$1.pem" &&
      openssl pkcs12 -export -legacy -in "$1.pem" -inkey "$1.key" -certfile root.pem \
        -name "Endless $1" -passout pass:signer-pass -out "$1.p12"
  } >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the signer $1"; exit 1; }
}
# signed n kind address
signed() {
  case $2 in
  ocsp) signer "case-$1" "authorityInfoAccess=OCSP;URI:$3" ;;
  crl) signer "case-$1" "crlDistributionPoints=URI:$3" ;;
  *) return 0 ;;
  esac
  "$tarvix" sign plain.pdf -o "case-$1.pdf" --id "case-$1.p12" --password-file password \
    >sign.log 2>&1 || { cat sign.log; echo "FAIL: signing case-$1.pdf"; exit 1; }
}
signer plain ""
signed baseline crl "$baseline"
n=0
while IFS='|' read -r _ kind address; do
  n=$((n + 1))
  signed $n "$kind" "$address"
done <<<"$cases"

run_case() {
  local profile
  profile=$(mktemp -d -p "$work")
  if [ "$1" = tsa ]; then
    TARVIX_HOME=$profile /usr/bin/time -v -o time.txt "$tarvix" sign plain.pdf -o "stamped-$3.pdf" \
      --id plain.p12 --password-file password --tsa "$2" >out.txt 2>err.txt
  else
    TARVIX_HOME=$profile /usr/bin/time -v -o time.txt "$tarvix" verify "case-$3.pdf" \
      --trust root.pem --online >out.txt 2>err.txt
  fi
  status=$?
  out=$(cat out.txt)
  err=$(cat err.txt)
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0
    for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' time.txt)
}

asked() {
  case $2 in
  ldap://*) grep -qxF "search ${2#"$L"/}" "$work/ldap/requests.log" 2>/dev/null ;;
  *) grep -qxF "$([ "$1" = crl ] && echo GET || echo POST) ${2#"$H"}" "$work/http/requests.log" 2>/dev/null ;;
  esac
}
