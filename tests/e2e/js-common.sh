# One case of `tarvix js` for the scripts' tables: run in run/ with a profile of its own, its
# status, standard output ("\n" between lines) and, when given, a text on standard error checked.
# Leaves out and err for the caller's own checks.
js_case() {
  local name=$1 args=$2 script=$3 status=$4 expect=$5 err_expect=$6 s
  export TARVIX_HOME=$work/home-${name// /-}
  rm -f run/*
  printf '%b' "$script" >run/case.js
  # shellcheck disable=SC2086
  "$tarvix" js $args >run/out 2>run/err
  s=$?
  out=$(cat run/out) err=$(cat run/err)
  [ "$s" = "$status" ] || bad "$name: status $s, not $status: $err"
  [ "$out" = "$(printf '%b' "$expect")" ] || bad "$name: standard output: $out"
  if [ -n "$err_expect" ]; then
    has "$err" "$err_expect" || bad "$name: standard error lacks '$err_expect': $err"
  fi
}
# js_case for each line of standard input, "case | options | script | status | standard output |
# on standard error"; names each case that passed.
js_cases() {
  local name args script status expect err_expect
  while IFS='|' read -r name args script status expect err_expect; do
    [ -z "$name" ] && continue
    failed=0
    js_case "$name" "$args" "$script" "$status" "$expect" "$err_expect"
    [ $failed = 0 ] && echo "ok: $name"
  done
}
