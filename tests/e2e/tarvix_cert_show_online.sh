#!/usr/bin/env bash
# tarvix cert show --online against peers on 127.0.0.1 for the revocation tests' PKI
# (tests/support/revocation/make_pki.sh): the CA's CRL served by python3 -m http.server and
# `openssl ocsp` behind the HTTP peer.  Good by OCSP with the online paragraph; revoked by the
# CRL while no responder answers; the trust anchor and the no-check responder not checked, with
# their reasons; "Check now" under tarvix open after the responder's index revoked the leaf;
# without --online nothing is asked.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
work=$(mktemp -d)
fail=0
bad() { echo "FAIL: $*"; fail=1; }
revocation=$src/tests/support/revocation
free_port() { $PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
http=$(free_port)
ocsp=$(free_port)
sh "$revocation/make_pki.sh" "$work/pki" "$http" "$ocsp" 2 >/dev/null 2>&1 || { echo "FAIL: the PKI"; exit 1; }
mkdir "$work/crl" "$work/responder"
cp "$work/pki/ca.crl.der" "$work/crl/ca.crl"
for f in ca.pem ocsp-index.txt responder.pem responder.key; do cp "$work/pki/$f" "$work/responder/"; done
echo responder >"$work/responder/ocsp-signer"
: >"$work/responder/ocsp-args"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
wait_port() { for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $1))" 2>/dev/null && return; sleep 0.1; done; }
(cd "$work/crl" && exec $PY -m http.server "$http" --bind 127.0.0.1 >server.log 2>&1) &
pids+=($!)
wait_port "$http"
strings=$src/bundle/Resources/strings.txt
text() { awk -F'\t' -v n="$1" '$2 == n { print $3 }' "$strings" | sed 's/\\s/ /g'; }
# The Revocation tab's status line and details of one run.
show() {
  export TARVIX_HOME=$(mktemp -d -p "$work")
  "$tarvix" cert show "$work/pki/$1.pem" --chain "$work/pki/ca.pem" --trust "$work/pki/ca.pem" "${@:2}" \
    >"$work/out.txt" 2>"$work/err.txt" || bad "$1: exit $? $(cat "$work/err.txt")"
  awk -F'\t' '$1 == "tab" { t = $2 } t == rev && $1 == "item" { print $2 "\t" $3 }' \
    rev="$(text IDS_CV_CERT_REVOCATION_TAB)" "$work/out.txt" >"$work/rev.txt"
}
line() { awk -F'\t' '$1 == "s4Rv" { print $2 }' "$work/rev.txt"; }
details() { awk -F'\t' '$1 == "e4Dt" { print $2 }' "$work/rev.txt"; }

# No responder yet: the CRL says revoked.
show revoked --online
[ "$(line)" = "$(text IDS_CV_CERT_REV_INVALID)" ] || bad "revoked by the CRL: $(line)"
case "$(details)" in "$(text IDS_CV_CERT_REV_DETAILS_1_CRL_INVALID_ONLINE)"*) ;; *) bad "the CRL paragraph: $(details)" ;; esac
grep -q "GET /ca.crl" "$work/crl/server.log" || bad "the CRL was not fetched"

(cd "$work/responder" && exec $PY "$revocation/http_peer.py" "$ocsp" >peer.log 2>&1) &
pids+=($!)
wait_port "$ocsp"
show good --online
[ "$(line)" = "$(text IDS_CV_CERT_REV_VALID)" ] || bad "good by OCSP: $(line)"
case "$(details)" in "$(text IDS_CV_CERT_REV_DETAILS_1_OCSP_VALID_ONLINE)"*) ;; *) bad "the OCSP paragraph: $(details)" ;; esac
[ -s "$work/responder/requests.log" ] || bad "the responder was not asked"

show ca --online
[ "$(details)" = "$(text IDS_CV_CERT_REV_TRUSTANCHOR)" ] || bad "the anchor: $(details)"

# "Check now" under tarvix open asks again: once the responder has answered the viewer's first
# check, its index revokes the leaf, and the button's check shows it revoked.  The signer's
# viewer ("b4Sh") shows the responder, marked no-check, not checked with that reason.
serial=$(openssl x509 -in "$work/pki/good.pem" -noout -serial | cut -d= -f2)
awk -F'\t' -v OFS='\t' -v s="$serial" -v t="$(date -u +%y%m%d%H%M%SZ)" \
  '$4 == s { $1 = "R"; $3 = t ",keyCompromise" } { print }' "$work/responder/ocsp-index.txt" \
  >"$work/responder/ocsp-index-next"
grep -q "^R.*	$serial	" "$work/responder/ocsp-index-next" || bad "the revoking index"
cat "$work/pki/good.pem" "$work/pki/ca.pem" >"$work/good-chain.pem"
cat >"$work/check.script" <<SCRIPT
menu "Tarvix:ViewCertificate"
file "View Certificate"
    choose "$work/good-chain.pem"
dialog "Certificate Viewer"
    tab 'Tabs' "$(text IDS_CV_CERT_REVOCATION_TAB)"
    dump 's4Rv' "$work/before.txt"
    press 'b4Rv'
    dump 's4Rv' "$work/after.txt"
    press 'b4Sh'
    press 2
dialog "Certificate Viewer"
    tab 'Tabs' "$(text IDS_CV_CERT_REVOCATION_TAB)"
    dump 'e4Dt' "$work/signer.txt"
    press 2
SCRIPT
export TARVIX_HOME=$(mktemp -d -p "$work")
"$tarvix" open --script "$work/check.script" --trust "$work/pki/ca.pem" --online >/dev/null 2>"$work/err.txt" ||
  bad "check now: $(cat "$work/err.txt")"
[ "$(cat "$work/before.txt")" = "$(text IDS_CV_CERT_REV_VALID)" ] || bad "before check now: $(cat "$work/before.txt")"
[ "$(cat "$work/after.txt")" = "$(text IDS_CV_CERT_REV_INVALID)" ] || bad "after check now: $(cat "$work/after.txt")"
[ -e "$work/responder/ocsp-index-next" ] && bad "the viewer did not ask the responder"
[ "$(cat "$work/signer.txt")" = "$(text IDS_CV_CERT_REV_OCSPNOCHECK)" ] ||
  bad "the no-check responder: $(cat "$work/signer.txt")"

# Offline nothing is asked and the status stays unknown.
asked=$(wc -l <"$work/responder/requests.log")
show good
[ "$(wc -l <"$work/responder/requests.log")" = "$asked" ] || bad "asked without --online"
[ "$(line)" != "$(text IDS_CV_CERT_REV_VALID)" ] || bad "good without asking"
exit $fail
