#!/usr/bin/env bash
# tarvix verify of signatures whose times, time-stamps and carried evidence decide the verdict
# (verify-times.py makes them, with python3-cryptography and time-stamp tokens signed by
# openssl): a signer revoked for key compromise against a claimed time one second before the
# revocation, with the CRL in the signature or in /DSS, and with a later or an earlier genuine
# time-stamp; tokens over other data, from an authority no anchor trusts, with a flipped
# signature byte; /DSS and archived CRLs and OCSP answers as offline evidence; the expired
# signer; later revisions of the document information and the security store at each level;
# another handler's signature beside one of ours; a certification after an approval; bytes
# after the signed revision.  Then each reason of revocation against a claimed time and
# time-stamps before and after the revocation (openssl ca's CRL).  Then
# tarvix sign --certify of a signed and of a certified document: refused, nothing written.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
sh "$src/tests/support/tsp/make_tsa.sh" "$work/tsa" >/dev/null 2>&1 || { echo "FAIL: the authorities"; exit 1; }
$PY "$src/tests/e2e/verify-times.py" "$src" "$work" "$work/tsa" || { echo "FAIL: the documents"; exit 1; }
for f in *.pdf; do qpdf --check "$f" >/dev/null 2>&1 || bad "$f: qpdf --check"; done
# openssl ts accepts the genuine token over the signature value, and refuses the others.
$PY - "$work" <<'PY' || bad "the tokens as openssl ts judges them"
import re, subprocess, sys
from asn1crypto import cms
work = sys.argv[1]
def parts(name):
    d = open("%s/%s.pdf" % (work, name), "rb").read()
    a, b, c, e = map(int, re.findall(rb"/ByteRange \[(\d+) (\d+) (\d+) (\d+)", d)[-1])
    value = cms.ContentInfo.load(bytes.fromhex(d[a + b + 1:c - 1].decode()), strict=False)
    si = value["content"]["signer_infos"][0]
    token = si["unsigned_attrs"][0]["values"][0].dump()
    open(work + "/sig.bin", "wb").write(si["signature"].native)
    open(work + "/tok.der", "wb").write(token)
def ts_ok(name):
    parts(name)
    r = subprocess.run(["openssl", "ts", "-verify", "-data", work + "/sig.bin", "-in", work + "/tok.der",
                        "-token_in", "-CAfile", work + "/tsa/tsa-ca.pem"], capture_output=True, text=True)
    return "Verification: OK" in r.stdout
want = {"stamp-good": True, "revoked-later-stamp": True, "stamp-other-data": False,
        "stamp-untrusted": False, "stamp-flipped": False}
wrong = [n for n, ok in want.items() if ts_ok(n) != ok]
sys.exit("openssl ts disagrees on %s" % wrong if wrong else 0)
PY

# case | file | --online | status | pieces of the output, separated by ";" (each must appear;
# one that starts with "!" must not)
check() { # name file online status pieces
  local name=$1 file=$2 online=$3 status=$4 pieces=$5
  failed=0
  args=(--trust root.pem --trust tsa/tsa-ca.pem)
  [ -n "$online" ] && args+=(--online)
  out=$(TARVIX_HOME=$(mktemp -d -p "$work") "$tarvix" verify "$file" "${args[@]}" 2>err)
  s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out $(cat err)"
  IFS=';' read -ra want <<<"$pieces"
  for p in "${want[@]}"; do
    if [ "${p#!}" != "$p" ]; then
      has "$out" "${p#!}" && bad "$name: \"${p#!}\" in: $out"
    else
      has "$out" "$p" || bad "$name: no \"$p\" in: $out"
    fi
  done
  # Offline, no download is tried; one line says revocation went unchecked, none per try.
  if [ -z "$online" ]; then
    has "$(cat err)" "CRL download error" && bad "$name: per-try download errors: $(cat err)"
    [ "$(grep -c 'revocation was not checked because the run is offline' err)" -le 1 ] ||
      bad "$name: more than one offline line: $(cat err)"
    grep -qE '^tarvix: +(tarvix:|$)' err && bad "$name: a line of blanks where a line was kept off: $(cat err)"
  fi
  [ $failed -eq 0 ] && echo "ok: $name"
}
while IFS='|' read -r name file online status pieces; do
  [ -z "$name" ] || check "$name" "$file" "$online" "$status" "$pieces"
done <<'TABLE'
revoked, claimed time before the revocation, CRL in the signature|revoked-claimed.pdf||1|Sig1: invalid. Signed by "Times Revoked" at ;a time the signature claims, not proven; judged at the current time.;Unchanged since it was signed.;[validity 2, digest 7, idPriv 4]
the same online|revoked-claimed.pdf|on|1|Sig1: invalid.;idPriv 4];judged at the current time
the same, the CRL in /DSS|revoked-claimed-dss.pdf||1|Sig1: invalid.;idPriv 4];Changed since it was signed: security store.
the same online|revoked-claimed-dss.pdf|on|1|Sig1: invalid.;idPriv 4];judged at the current time
the same with a later genuine time-stamp|revoked-later-stamp.pdf||1|Sig1: invalid.;idPriv 4];, proven by a time-stamp; judged at the time-stamp's time.
an earlier genuine time-stamp proves the signature before the revocation|revoked-earlier-stamp.pdf||0|Sig1: valid.;proven by a time-stamp; judged at the time-stamp's time.
a time-stamp over other data|stamp-other-data.pdf||0|Sig1: valid.;a time the signature claims, not proven: time-stamp not valid (it covers other data); judged at the signing time it claims.
a time-stamp from an authority no anchor trusts|stamp-untrusted.pdf||0|Sig1: valid.;not proven: time-stamp not valid (its authority chains to no trusted anchor); judged at the signing time it claims.;!validation data stores
a time-stamp with a byte of its signature flipped|stamp-flipped.pdf||0|Sig1: valid.;not proven: time-stamp not valid (its signature does not verify); judged at the signing time it claims.
a genuine time-stamp|stamp-good.pdf||0|Sig1: valid.;proven by a time-stamp; judged at the time-stamp's time.
a token from an authority expired at its time|stamp-authority-expired.pdf||0|Sig1: valid.;time-stamp not valid (authority expired at its time);!proven by;!validation data stores
a token from an authority not yet valid at its time|stamp-authority-early.pdf||0|Sig1: valid.;time-stamp not valid (authority not yet valid at its time);!proven by
no evidence, offline|good-bare.pdf||0|Sig1: valid.;idPriv 11]
/DSS with both CRLs|dss-crls.pdf||0|Sig1: valid.;idPriv 12];Changed since it was signed: security store.
/DSS with the CA's CRL past the one cap: no evidence, never checked good|dss-crl-over-cap.pdf||0|Sig1: valid.;idPriv 11];!idPriv 12]
the CA's CRL past the one cap in the signature: the same|archive-crl-over-cap.pdf||0|Sig1: valid.;idPriv 11];!idPriv 12]
/DSS with the signer's OCSP answer and the root's CRL|dss-ocsp.pdf||0|Sig1: valid.;idPriv 12];Changed since it was signed: security store.
the archived OCSP answer and the root's CRL in the signature|archive-ocsp.pdf||0|Sig1: valid.;idPriv 12];Unchanged since it was signed.
/DSS with a delegated responder's fresh answer and the root's CRL|dss-ocsp-delegated.pdf||0|Sig1: valid.;idPriv 12];Changed since it was signed: security store.
a delegated responder's fresh answer and the root's CRL in the signature|archive-ocsp-delegated.pdf||0|Sig1: valid.;idPriv 12];Unchanged since it was signed.
an answer outside its time in /DSS: the rule that refuses it is named|dss-ocsp-stale.pdf||1|Sig1: signer not verified.;Revocation: the OCSP answer is not valid at the time (thisUpdate, nextUpdate, clock skew or freshness).;idPriv 13]
a /DSS CRL listing the signer|dss-revoked.pdf||1|Sig1: invalid.;idPriv 4]
the expired signer|expired-now.pdf||1|Sig1: signer not verified.;idPriv 3];The certificate has expired.
the expired signer, a backdated claimed time and a CRL of then|expired-backdated.pdf||1|Sig1: signer not verified.;idPriv 3];The certificate has expired.
the expired signer with a time-stamp inside its validity|expired-stamped.pdf||0|Sig1: valid.;at 2021-06-16 ;proven by a time-stamp; judged at the time-stamp's time.
the information dictionary after an approval|info-approval.pdf||0|Sig1: valid.;Changed since it was signed: document information.
the information dictionary after a P 1 certification|info-p1.pdf||0|Sig1: valid.;Changed since it was signed: document information.
the security store alone after P 1|dss-p1.pdf||0|Sig1: valid.;Changed since it was signed: security store.
the security store alone after P 2|dss-p2.pdf||0|Sig1: valid.;Changed since it was signed: security store.
the security store alone after P 3|dss-p3.pdf||0|Sig1: valid.;Changed since it was signed: security store.
another handler's signature after one of ours|other-handler.pdf||1|Sig1: valid.;Sig2: unknown (signed by another handler: /Filter /Other.Handler, /SubFilter /orvq.pkcs7.detached)
a certification after an approval|certified-second.pdf||1|Sig1: invalid.;not allowed (catalogue);Sig2: ;not allowed (certification after another signature);!has not been modified since it was certified
bytes after the signed revision that form no revision|good-trailing.pdf||0|Sig1: valid.;Changed since it was signed: bytes after the signed revision not covered.;!Unchanged
TABLE

# The CRL past the cap is named once, with its size and the limit, in the security store and
# in the signature's archive (entry 2: the archive keeps the shorter first); the run with the
# store's grows its peak by at most 4 times the document's size over the run without it (the
# sanitizer's quarantine of freed blocks off).
failed=0
asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
ASAN_OPTIONS=$asan /usr/bin/time -f %M -o peak.small "$tarvix" verify dss-crls.pdf --trust root.pem >/dev/null 2>&1
ASAN_OPTIONS=$asan TARVIX_HOME=$(mktemp -d -p "$work") /usr/bin/time -f %M -o peak.big "$tarvix" verify \
  dss-crl-over-cap.pdf --trust root.pem >/dev/null 2>err
notice='the CRL in the document security store of dss-crl-over-cap.pdf ("CRLs" entry 1) is not used: it is 18 MiB; the limit of a CRL is 16 MiB'
[ "$(grep -cF "$notice" err)" -eq 1 ] || bad "the CRL past the cap is not named once: $(cat err)"
grown=$(($(tail -1 peak.big) - $(tail -1 peak.small))) size=$(($(stat -c %s dss-crl-over-cap.pdf) >> 10))
[ $grown -le $((4 * size)) ] || bad "the CRL past the cap: the peak grows by $grown KiB for $size KiB"
TARVIX_HOME=$(mktemp -d -p "$work") "$tarvix" verify archive-crl-over-cap.pdf --trust root.pem \
  >/dev/null 2>err
notice="the CRL in the signature's revocation information (entry 2) is not used: it is 18 MiB; the limit of a CRL is 16 MiB"
[ "$(grep -cF "$notice" err)" -eq 1 ] || bad "the archived CRL past the cap is not named once: $(cat err)"
[ $failed -eq 0 ] && echo "ok: the CRL past the cap is named and not read"

# Each reason of revocation against each time: a time the signature claims proves nothing and
# the signer revoked now is revoked; a time-stamp before the revocation proves the signature
# was made while the certificate was good, one after it does not.
for reason in keyCompromise unspecified none superseded cessation affiliation hold; do
  check "$reason, claimed before the revocation" "reason-$reason-claimed.pdf" "" 1 \
    "Sig1: invalid.;a time the signature claims, not proven; judged at the current time.;idPriv 4]"
  check "$reason, time-stamped before the revocation" "reason-$reason-stamp-before.pdf" "" 0 \
    "Sig1: valid.;proven by a time-stamp; judged at the time-stamp's time.;idPriv 12]"
  check "$reason, time-stamped after the revocation" "reason-$reason-stamp-after.pdf" "" 1 \
    "Sig1: invalid.;proven by a time-stamp; judged at the time-stamp's time.;idPriv 4]"
done

# A certification must be the document's first signature: tarvix sign --certify of a signed
# and of a certified document is refused with the reason, and writes nothing.
openssl pkcs12 -export -legacy -inkey good.key.pem -in good.pem -certfile ca.pem -name "Times Good" \
  -passout pass:signer-pass -out good.p12 >openssl.log 2>&1 || bad "the digital ID: $(cat openssl.log)"
printf 'signer-pass\n' >password
for f in good-bare certified; do
  failed=0
  rm -f again.pdf
  out=$("$tarvix" sign "$f.pdf" -o again.pdf --id good.p12 --password-file password --certify 2 2>&1); s=$?
  [ $s -eq 1 ] || bad "--certify of $f: status $s: $out"
  has "$out" "cannot certify $f.pdf: it already holds a signature (Sig1), and a certification must be the document's first signature (nothing was written)" ||
    bad "--certify of $f: $out"
  [ -e again.pdf ] && bad "--certify of $f: again.pdf was written"
  [ $failed -eq 0 ] && echo "ok: --certify of $f.pdf refused"
done
# An approval of the same documents still signs.
rm -f again.pdf
"$tarvix" sign good-bare.pdf -o again.pdf --id good.p12 --password-file password >/dev/null 2>&1 &&
  [ -s again.pdf ] || bad "an approval after a signature"
exit $fail
