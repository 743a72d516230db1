# Sourced by the online scripts after sign-common.sh: free ports on 127.0.0.1, waiting for a
# port, the peers' process ids (stopped on exit, with the profile and working folder removed),
# and the revocation tests' PKI with its OCSP responder.
free_port() { $PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_port() { for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $1))" 2>/dev/null && return; sleep 0.1; done; }
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$TARVIX_HOME" "$work"' EXIT
# http_peer.py serving the folder served/ on a free port, $http.
serve_folder() {
  http=$(free_port)
  mkdir served
  (cd served && exec $PY "$src/tests/support/revocation/http_peer.py" "$http" >peer.log 2>&1) &
  pids+=($!)
  wait_port "$http"
}
# The PKI in pki/ (make_pki.sh with free ports $http and $ocsp, and the further arguments)
# and the HTTP peer's `openssl ocsp` responder in responder/ on $ocsp, or the end of the script.
start_ocsp_pki() {
  http=$(free_port)
  ocsp=$(free_port)
  sh "$src/tests/support/revocation/make_pki.sh" pki "$http" "$ocsp" "$@" >/dev/null 2>&1 || { echo "FAIL: the PKI"; exit 1; }
  mkdir responder
  for f in ca.pem ocsp-index.txt responder.pem responder.key; do cp "pki/$f" responder/; done
  (cd responder && exec $PY "$src/tests/support/revocation/http_peer.py" "$ocsp" >peer.log 2>&1) &
  pids+=($!)
  wait_port "$ocsp"
}
# The PKI's leaf $1 with the CA in the legacy PKCS#12 $1.p12 (password "signer-pass", also in
# the file password).
leaf_id() {
  openssl pkcs12 -export -legacy -in "pki/$1.pem" -inkey "pki/$1.key" -certfile pki/ca.pem \
    -passout pass:signer-pass -out "$1.p12" 2>/dev/null || bad "the ID of $1"
  printf 'signer-pass\n' >password
  chmod 600 password
}
# The RFC 3161 authority of make_tsa.sh in tsa/, served by tsa_peer.py on $tsp, and $2 signed
# in Sig1 of the form $3 by the rooted ID "$1 Signer" (rooted_id) with the authority's time
# stamp; or the end of the script.
stamped_signature() {
  sh "$src/tests/support/tsp/make_tsa.sh" tsa >/dev/null 2>&1 || { echo "FAIL: the authorities"; exit 1; }
  tsp=$(free_port)
  $PY "$src/tests/support/tsp/tsa_peer.py" tsa "$tsp" >tsa.log 2>&1 &
  pids+=($!)
  wait_port "$tsp"
  rooted_id "$1"
  "$tarvix" sign "$3" -o "$2" --id signer.p12 --password-file password --field Sig1 \
    --format 2 --tsa "http://127.0.0.1:$tsp/" >sign.log 2>&1 || { cat sign.log; bad "signing with a time stamp"; }
}
