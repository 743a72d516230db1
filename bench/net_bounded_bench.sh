#!/usr/bin/env bash
# How long tarvix takes to give up an answer that never ends, and at what peak memory: the
# cases of tests/e2e/net-bounded-setup.sh (a signer's OCSP address and CRL distribution point
# over http and ldap under tarvix verify --online, the --tsa of tarvix sign), each against,
# in the same run, a reference receiving the cap's worth (64 MiB) from the same server and
# stopping (curl, cut off by head -c).  Prints per case the medians of three runs, their
# ratio, the peak memory (/usr/bin/time -v) and the goals: at most 2 s and under 150 MB.
# Times are never failed; the run exits 1 when a case does not say that the answer is too
# large.
# Usage: bench/net_bounded_bench.sh TARVIX [SOURCE-TREE]   (a release build's tarvix)
set -u
tarvix=$1
src=${2:-$(cd "$(dirname "$0")/.." && pwd)}
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/net-bounded-setup.sh"
cap=$((64 << 20))

median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
seconds() { # command...: the wall time of one run, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
# The cap's worth from the same server: the answer itself for http; for ldap, entries
# without end (a search of the 1.5 GB value would read it all first).
reference() { # kind address
  local post=() url=$2
  [ "$1" = crl ] || post=(--data-binary @plain.pdf)
  case $2 in ldap://*) post=() url="$L/cn=many?certificateRevocationList;binary?base" ;; esac
  curl -s -N "${post[@]}" "$url" 2>/dev/null | head -c $cap >/dev/null
}

printf '%-36s %9s %9s %7s %10s  %s\n' case "tarvix s" "ref s" ratio "peak MB" "goals: <= 2 s, < 150 MB"
n=0
while IFS='|' read -r name kind address; do
  n=$((n + 1))
  times=() refs=() peaks=()
  for _ in 1 2 3; do
    run_case "$kind" "$address" $n
    has "$err" "the answer of $address is too large" || bad "$name: no \"too large\": $err"
    times+=("$wall")
    peaks+=("$peak")
    refs+=("$(seconds reference "$kind" "$address")")
  done
  t=$(median3 "${times[@]}") r=$(median3 "${refs[@]}") p=$(median3 "${peaks[@]}")
  verdict=$(awk -v t="$t" -v p="$p" 'BEGIN {
    print (t <= 2 ? "time met" : "TIME OVER") ", " (p < 150 * 1024 ? "memory met" : "MEMORY OVER") }')
  printf '%-36s %9s %9s %7s %10s  %s\n' "$name" "$t" "$r" \
    "$(awk -v t="$t" -v r="$r" 'BEGIN { printf "%.2f", (r > 0 ? t / r : 0) }')" \
    "$(awk -v p="$p" 'BEGIN { printf "%.1f", p / 1024 }')" "$verdict"
done <<<"$cases"
exit $fail
