#!/usr/bin/env bash
# A default time-stamp server imported from a settings file with its user name and password
# (tarvix prefs import), in front of an RFC 3161 responder on 127.0.0.1 that wants that basic
# login: the password goes to the lockbox only, the transport sends the stored login without a
# dialog, and `tarvix sign` (the profile's server, or the same server named with --tsa) writes
# a token openssl ts -verify accepts.  With a wrong stored password the server refuses, the
# signing fails with the server's reason and nothing is written.  Another server named with
# --tsa is never sent the stored login.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Stored Login Signer"
blank_pdf plain.pdf
cp plain.pdf plain.orig
qpdf --empty base.pdf || exit 1
sh "$src/tests/support/tsp/make_tsa.sh" "$work/tsa" >/dev/null 2>&1 || { echo "FAIL: the authority"; exit 1; }
free_port() { $PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port) other=$(free_port)
$PY "$src/QvkHandler/ui/Tests/testdata/tsa_basic_auth.py" "$work/tsa" "$port" stamper \
  "Right Pass 7" "Stamp Room" >tsa.log 2>&1 &
tsa=$!
mkdir -p "$work/other"
cp -r "$work/tsa/." "$work/other/"
$PY "$src/QvkHandler/ui/Tests/testdata/tsa_basic_auth.py" "$work/other" "$other" someone \
  "Other Pass" "Other Room" >other.log 2>&1 &
otsa=$!
trap 'kill $tsa $otsa 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
for p in $port $other; do
  for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $p))" 2>/dev/null && break; sleep 0.1; done
done
url="http://127.0.0.1:$port/"
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script

# A fresh profile holding the imported default server with the password $1.
import_server() {
  rm -rf "$TARVIX_HOME" && mkdir -p "$TARVIX_HOME" a
  printf '<?xml version="1.0"?>\n<SecuritySettings><TimeStampServers><Default><Name>Login TSA</Name><URL>%s</URL><AuthRequired>1</AuthRequired><User>stamper</User><Password>%s</Password></Default></TimeStampServers></SecuritySettings>\n' \
    "$url" "$1" >a/SecuritySettings.xml
  qpdf base.pdf --add-attachment a/SecuritySettings.xml --key=SecuritySettings.xml -- settings.pdf ||
    bad "qpdf --add-attachment"
  out=$("$tarvix" prefs import settings.pdf --script yes.script 2>&1)
  [ "$out" = "imported" ] || bad "prefs import said '$out'"
  "$tarvix" prefs get Security HxPKI Orvane_TSPProvider/LockboxId >/dev/null 2>&1 ||
    bad "no lockbox entry was made"
}

# case | stored password | sign options | the user cancels a login dialog | status | token
while IFS='|' read -r case pass options cancel want token; do
  [ -z "$case" ] && continue
  failed=0
  import_server "$pass"
  rm -f out.pdf token.der stamped.bin reason.txt
  : >"$work/tsa/logins.log"
  : >"$work/other/logins.log"
  opts=${options//URL/$url}
  opts=${opts//OTHER/http://127.0.0.1:$other/}
  script=()
  if [ "$cancel" = 1 ]; then
    # The server refuses the stored login: the user is asked and cancels.
    printf 'dialog "rtkGetSigningParams"\n    press "Sign"\n' >answers.script
    printf 'dialog "Authentication Required"\n    press cancel\n' >>answers.script
    printf 'dialog "Error"\n    dump '"'"'mesg'"'"' "%s/reason.txt"\n    press 1\n' "$work" >>answers.script
    script=(--script answers.script)
  fi
  # shellcheck disable=SC2086
  out=$("$tarvix" sign plain.pdf -o out.pdf --id signer.p12 --password-file password --format 2 $opts "${script[@]}" 2>&1); s=$?
  [ "$s" = "$want" ] || bad "$case: status $s: $out"
  logins=$(cat "$work/tsa/logins.log")
  if [ "$token" = 1 ]; then
    # The stored login is sent when the server asks for one (curl first asks without).
    has "$logins" "granted stamper" || bad "$case: no login granted: $logins"
    has "$logins" "refused stamper" && bad "$case: the stored login was refused: $logins"
    if $PY "$src/tests/e2e/sign-check.py" out.pdf Signature1 "$work" timestamp=1 >check.log 2>&1; then
      openssl ts -verify -data stamped.bin -in token.der -token_in -CAfile "$work/tsa/tsa-ca.pem" \
        >ts.log 2>&1 && grep -q "Verification: OK" ts.log || bad "$case: openssl ts -verify: $(cat ts.log)"
    else
      bad "$case: $(cat check.log)"
    fi
  else
    [ -e out.pdf ] && bad "$case: out.pdf was written"
    has "$logins$(cat "$work/other/logins.log")" "granted" && bad "$case: a login was granted: $logins"
    [ -e reason.txt ] && out="$out $(cat reason.txt)"
    has "$out" "The server refused access." || bad "$case: the server's reason is not given: $out"
    has "$out" "unexpected" && bad "$case: $out"
  fi
  has "$(cat "$work/other/logins.log")" "stamper" && bad "$case: the other server got the login"
  cmp -s plain.pdf plain.orig || bad "$case: IN changed"
  holds_secret "$pass" "$TARVIX_HOME" && bad "$case: the password is kept in the clear"
  holds_secret "$pass" <(printf %s "$out") && bad "$case: the password is printed"
  [ $failed -eq 0 ] && echo "ok: $case"
done <<'CASES'
the profile's server with the stored login|Right Pass 7||0|0|1
the same server named with --tsa|Right Pass 7|--tsa URL|0|0|1
a wrong stored password|Wrong Pass 8|--tsa URL|1|1|0
another server named with --tsa gets no stored login|Right Pass 7|--tsa OTHER|0|1|0
CASES
exit $fail
