#!/usr/bin/env bash
# tarvix against loopback servers whose answers never end (net-bounded-setup.sh): a signer's
# OCSP address and CRL distribution point (http without a length, in chunks and with a 1.5 GB
# length; ldap with one 1.5 GB value and with entries without end) under tarvix verify
# --online, and the --tsa of tarvix sign.  Every transfer stops at the cap and the user reads
# that the answer is too large; verify exits 1; the run's peak memory (/usr/bin/time -v) stays
# under 150 MB.  Under the address sanitizer, whose own memory is no part of that, the peak
# over a run whose fetch fails at once stays under 150 MB, with the sanitizer's quarantine of
# freed blocks kept small.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/net-bounded-setup.sh"

limit=$((150 * 1024))
if ldd "$tarvix" 2>/dev/null | grep -q libasan; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
  run_case crl "$baseline" baseline
  [ $status -eq 1 ] || bad "the baseline: status $status: $out $err"
  limit=$((peak + limit))
fi

n=0
while IFS='|' read -r name kind address; do
  n=$((n + 1))
  failed=0
  run_case "$kind" "$address" $n
  asked "$kind" "$address" || bad "$name: $address was not asked"
  # The host's transfer says it of HTTP answers, the LDAP transport of directories.
  has "$err" "the answer of $address is too large" ||
    has "$err" "server $address (LDAP): the answer is too large" || bad "$name: no \"too large\": $err"
  [ "$peak" -lt "$limit" ] || bad "$name: peak memory $peak kB, not under $limit kB"
  if [ "$kind" = tsa ]; then
    # A time-stamp that was asked for and not had fails the signing, and nothing is written.
    [ $status -eq 1 ] || bad "$name: status $status: $err"
    [ ! -e "stamped-$n.pdf" ] || bad "$name: stamped-$n.pdf was written"
  else
    [ $status -eq 1 ] && has "$out" "Signature1: " && ! has "$out" ": valid." ||
      bad "$name: status $status: $out"
  fi
  [ $failed -eq 0 ] && echo "ok: $name (peak $peak kB)"
done <<<"$cases"

[ $fail -eq 0 ] && echo "ok: every answer stopped at the cap"
exit $fail
