# Sourced by scripts after sign-common.sh: start_login_tsa USER PASSWORD starts a time-stamp
# authority on 127.0.0.1 that grants only that login (tsa_basic_auth.py, its log in
# $work/tsa/logins.log), with $port its port and $tsa its process id, or ends the script.
start_login_tsa() {
  sh "$src/tests/support/tsp/make_tsa.sh" "$work/tsa" >/dev/null 2>&1 || { echo "FAIL: the authority"; exit 1; }
  port=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  $PY "$src/QvkHandler/ui/Tests/testdata/tsa_basic_auth.py" "$work/tsa" "$port" "$1" "$2" \
    "Stamp Room" >tsa.log 2>&1 &
  tsa=$!
  for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done
}
