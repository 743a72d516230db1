#!/usr/bin/env bash
# tarvix sign --tsa --script against an RFC 3161 responder behind basic authentication on
# 127.0.0.1: the password the address carries is refused, the scripted user is asked in the
# simple authentication dialog (the request's server and realm), and what is typed gets a
# token openssl ts -verify accepts.  An empty name keeps the dialog open; Cancel writes
# nothing.  The typed password is found in no profile file, picture or output.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Stamp Road Signer"
blank_pdf plain.pdf
cp plain.pdf plain.orig
sh "$src/tests/support/tsp/make_tsa.sh" "$work/tsa" >/dev/null 2>&1 || { echo "FAIL: the authority"; exit 1; }
port=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
$PY "$src/QvkHandler/ui/Tests/testdata/tsa_basic_auth.py" "$work/tsa" "$port" stamper \
  "Right Pass 7" "Stamp Room" >tsa.log 2>&1 &
tsa=$!
trap 'kill $tsa 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done
url="http://stamper:wrong-pass@127.0.0.1:$port/"

# The picture's texts of an item (sign-dialog.py reads the SVG).
item() { $PY "$src/tests/e2e/sign-dialog.py" svg "$1" | awk -v id="$2" '$1 == id { $1 = ""; print substr($0, 2); exit }'; }

# case | answers of the authentication dialog (script lines) | status | token
while IFS='|' read -r case answers want token; do
  [ -z "$case" ] && continue
  failed=0
  rm -rf "$TARVIX_HOME" pics out.pdf token.der stamped.bin && mkdir -p "$TARVIX_HOME" pics
  : >"$work/tsa/logins.log"
  "$tarvix" sign plain.pdf -o first.pdf --id signer.p12 --password-file password >first.log 2>&1 ||
    { bad "$case: the first run: $(cat first.log)"; continue; }
  rm -f first.pdf
  {
    printf 'dialog "rtkGetSigningParams"\n    type '"'"'idPW'"'"' "signer-pass"\n    press "Sign"\n'
    printf 'dialog "Authentication Required"\n    snapshot\n%b' "$answers"
  } >answers.script
  out=$("$tarvix" sign plain.pdf -o out.pdf --script answers.script --snapshots pics \
    --format 2 --tsa "$url" 2>&1); s=$?
  [ "$s" = "$want" ] || bad "$case: status $s: $out"
  logins=$(cat "$work/tsa/logins.log")
  # The address's login is tried (and refused) before anything typed is.
  first=$(grep -n "stamper" "$work/tsa/logins.log" | head -1)
  [ "${first#*:}" = "refused stamper" ] || bad "$case: the address's login first: $logins"
  shot=$(grep -l "Stamp Room" pics/*.svg 2>/dev/null | head -1)
  if [ -z "$shot" ]; then bad "$case: no picture shows the realm"
  else
    [ "$(item "$shot" srvr)" = "enabled 127.0.0.1" ] || bad "$case: srvr: $(item "$shot" srvr)"
  fi
  if [ "$token" = 1 ]; then
    has "$logins" "granted stamper" || bad "$case: no login granted: $logins"
    if $PY "$src/tests/e2e/sign-check.py" out.pdf Signature1 "$work" timestamp=1 >check.log 2>&1; then
      openssl ts -verify -data stamped.bin -in token.der -token_in -CAfile "$work/tsa/tsa-ca.pem" \
        >ts.log 2>&1 && grep -q "Verification: OK" ts.log || bad "$case: openssl ts -verify: $(cat ts.log)"
    else
      bad "$case: $(cat check.log)"
    fi
  else
    [ -e out.pdf ] && bad "$case: out.pdf was written: $("$tarvix" verify out.pdf 2>&1)"
    has "$logins" "granted" && bad "$case: a login was granted: $logins"
  fi
  cmp -s plain.pdf plain.orig || bad "$case: IN changed"
  holds_secret "Right Pass 7" "$TARVIX_HOME" pics && bad "$case: the password is kept"
  holds_secret "Right Pass 7" <(printf %s "$out") && bad "$case: the password is printed"
  [ $failed -eq 0 ] && echo "ok: $case"
done <<'CASES'
the name and password typed|    type 'user' "stamper"\n    type 'pswd' "Right Pass 7"\n    press default\n|0|1
an empty name keeps the dialog open|    press default\n    type 'user' "stamper"\n    type 'pswd' "Right Pass 7"\n    press default\n|0|1
cancel|    type 'user' "stamper"\n    press cancel\n|1|0
CASES
exit $fail
