#!/usr/bin/env bash
# The viewer says what tarvix verify says: over the documents of the verdict tests (the
# signatures made by openssl of tarvix_verify.sh, the changes after approvals and certifications
# of tarvix_certify_changes.sh, damaged second signatures as tarvix_verify_robust.sh makes them,
# the times, time-stamps and evidence of tarvix_verify_times.sh),
# the validation alert, the signature panel and the signature properties of every signature read
# the status and the class of later changes that verify prints (views-agree.py compares them).
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
helper="$src/tests/e2e/certify-changes.py"

# tarvix_verify.sh's signatures, with the root, another root and nothing trusted.
road_signer_id
sed 's/(a note)/(b note)/' valid.pdf >changed.pdf
cmp -s valid.pdf changed.pdf && bad "the byte was not changed"
cases=("$work/valid.pdf:$work/root.pem" "$work/valid.pdf:$work/other-root.pem" "$work/valid.pdf"
  "$work/changed.pdf:$work/root.pem" "$work/expired.pdf:$work/root.pem")

# tarvix_certify_changes.sh's approvals and certifications, each followed by one change.
$PY "$helper" base base.pdf || { echo "FAIL: base.pdf"; exit 1; }
sign() { # IN OUT [tarvix sign options]
  "$tarvix" sign "$1" -o "$2" --id signer.p12 --password-file password "${@:3}" >sign.log 2>&1 ||
    bad "tarvix sign $*: $(cat sign.log)"
}
sign base.pdf a.pdf --field Sig1
sign a.pdf a-second.pdf
printf '\n%%%% a stray line\n' | cat a.pdf - >a-stray.pdf
docs=(a a-second a-stray)
for n in 1 2 3; do
  sign base.pdf t$n.pdf --field Sig1 --certify "$n"
  docs+=(t$n)
done
$PY "$helper" sign base.pdf p2.pdf Sig1 2 signer.pem signer.key.pem || bad "p2.pdf: signing"
docs+=(p2)
sign t2.pdf t2-signed.pdf
docs+=(t2-signed)
for doc in a t1 t2 t3 p2; do
  for kind in form annot content resources rotate redefine tail; do
    $PY "$helper" change $doc.pdf $doc-$kind.pdf $kind || bad "$doc-$kind.pdf: the change"
    docs+=($doc-$kind)
  done
done
# tarvix_verify_robust.sh's damaged second signatures: cut inside its /Contents, and its
# dictionary made unreadable after a certification.
robust() { $PY "$src/tests/e2e/verify-robust.py" "$@"; }
robust truncate a-second.pdf cut-second.pdf && robust malform t2-signed.pdf malformed.pdf ||
  bad "the damaged files"
docs+=(cut-second malformed)
for d in "${docs[@]}"; do cases+=("$work/$d.pdf:$work/root.pem"); done

# tarvix_verify_times.sh's documents, its root and time-stamp authority trusted, offline.
mkdir times
(cd times && sh "$src/tests/support/tsp/make_tsa.sh" "$work/times/tsa" >/dev/null 2>&1 &&
  $PY "$src/tests/e2e/verify-times.py" "$src" "$work/times" "$work/times/tsa" >/dev/null) ||
  { echo "FAIL: the documents of the times"; exit 1; }
for f in times/*.pdf; do cases+=("$work/$f:$work/times/root.pem,$work/times/tsa/tsa-ca.pem"); done

$PY "$src/tests/e2e/views-agree.py" "$tarvix" "$src/bundle/Resources/strings.txt" "$work" \
  "${cases[@]}" || bad "the views disagree with tarvix verify"
[ $fail -eq 0 ] && echo "ok: the alert, the panel and the properties say what verify says"
exit $fail
