#!/usr/bin/env bash
# tarvix sign of a large document killed with SIGKILL at ten random moments while it writes:
# each time OUT is absent, nothing is left in OUT's folder (the temporary file had no name, or
# was removed), and IN is unchanged (a kill that lands after OUT is in place finds it whole,
# and is drawn again).  A run left alone afterwards signs, and its OUT gets the
# bits the umask gives a new file.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Killed Signer"
# The signature core's form with 150 MB of incompressible filler the root refers to.
$PY - "$src/RizOre/core/Tests/testdata/form.pdf" big.pdf <<'EOP' || { echo "FAIL: big.pdf"; exit 1; }
import os, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pdf.Root.Filler = pdf.make_stream(os.urandom(150 << 20))
pdf.save(sys.argv[2], compress_streams=False)
EOP
sha256sum big.pdf >big.sum
mkdir out
# The signing replaces the shell it runs in, so that the kill reaches tarvix itself.
sign() {
  exec "$tarvix" sign big.pdf -o out/signed.pdf --id signer.p12 --password-file password \
    --field Sig1 >sign.log 2>&1
}

# One whole run, to know how long a run takes; then its OUT is put away.
start=$(date +%s%N)
(sign) || { cat sign.log; echo "FAIL: the whole run"; exit 1; }
whole=$((($(date +%s%N) - start) / 1000000))
qpdf --check out/signed.pdf >/dev/null || bad "the whole run's OUT: qpdf --check"
mask=$(umask)
[ "$(stat -c %a out/signed.pdf)" = "$(printf '%o' $((0666 & ~mask)))" ] ||
  bad "OUT's bits $(stat -c %a out/signed.pdf) under umask $mask"
rm -f out/signed.pdf

kills=0 tries=0
while [ $kills -lt 10 ] && [ $tries -lt 100 ]; do
  tries=$((tries + 1))
  # A moment within the first nine tenths of a run.
  delay=$($PY -c "import random; print(random.uniform(0.02, 0.9) * $whole / 1000)")
  sign &
  pid=$!
  sleep "$delay"
  kill -KILL $pid 2>/dev/null
  wait $pid 2>/dev/null
  s=$?
  if [ $s -ne 137 ]; then
    # It ended before the kill: its OUT goes, and the moment is drawn again, from a run no
    # longer than this one (runs get faster once the input is cached).
    rm -f out/signed.pdf
    whole=$($PY -c "print(int($delay * 1000))")
    continue
  fi
  if [ -e out/signed.pdf ]; then
    # Killed after its OUT was in place (a slow exit): that OUT is whole, and nothing else is
    # there; the moment is drawn again.
    qpdf --check out/signed.pdf >/dev/null || bad "killed after ${delay}s: a broken OUT"
    [ "$(ls -A out)" = signed.pdf ] || bad "killed after ${delay}s: left in OUT's folder: $(ls -A out)"
    rm -f out/signed.pdf
    whole=$($PY -c "print(int($delay * 1000))")
    continue
  fi
  kills=$((kills + 1))
  left=$(ls -A out)
  [ -z "$left" ] || bad "kill $kills after ${delay}s: left in OUT's folder: $left"
  rm -rf out && mkdir out
  sha256sum --quiet -c big.sum || bad "kill $kills: IN changed"
done
[ $kills -eq 10 ] || bad "only $kills of $tries runs were killed while they ran"
# The next run signs.
(sign) || bad "the run after the kills: $(cat sign.log)"
[ "$(ls -A out)" = signed.pdf ] || bad "after the kills, OUT's folder holds: $(ls -A out)"
[ $fail -eq 0 ] && echo "ok: $kills runs killed (a whole run ${whole} ms), nothing left"
exit $fail
