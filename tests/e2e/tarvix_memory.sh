#!/usr/bin/env bash
# Bounded memory: sign, verify, encrypt and decrypt of a 512 MiB document (a sparse file) and
# of a small one, each run under /usr/bin/time.  A command whose peak resident memory on the
# large document exceeds its peak on the small one by more than 256 MiB holds the document (or
# a copy of it) in memory, and fails the test by its name.  The sanitizer's own overhead does
# not grow with the input, so the difference holds in every build.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
[ -x /usr/bin/time ] || { echo "FAIL: /usr/bin/time is not installed (Debian package time)"; exit 1; }
self_signed_id "Memory Bound Signer"
large=$((512 << 20)) limit=$((256 << 10)) # bytes; KiB, as time reports
$PY "$src/tests/e2e/large-pdf.py" large.pdf $large || { echo "FAIL: large.pdf"; exit 1; }
$PY "$src/tests/e2e/large-pdf.py" small.pdf 1024 || { echo "FAIL: small.pdf"; exit 1; }

# Runs tarvix with the arguments after the size name ($1) and the command's name ($2); sets
# peak (KiB); fails the case when tarvix fails.
run() {
  local size=$1 name=$2
  shift 2
  /usr/bin/time -f %M -o "time.$size" "$tarvix" "$@" >run.log 2>&1 ||
    bad "$name of $size.pdf: status $?: $(cat run.log)"
  peak=$(tail -n 1 "time.$size")
}

declare -A peaks
for size in small large; do
  run $size sign sign $size.pdf -o $size.signed.pdf --id signer.p12 --password-file password
  peaks[sign.$size]=$peak
  run $size verify verify $size.signed.pdf --trust signer.pem
  peaks[verify.$size]=$peak
  [ $size = small ] || rm -f $size.signed.pdf
  run $size encrypt encrypt $size.pdf -o $size.sealed.pdf --recipient signer.pem
  peaks[encrypt.$size]=$peak
  run $size decrypt decrypt $size.sealed.pdf -o $size.open.pdf --cert signer.pem --key signer.key
  peaks[decrypt.$size]=$peak
  rm -f $size.sealed.pdf $size.open.pdf
done
for command in sign verify encrypt decrypt; do
  failed=0
  small=${peaks[$command.small]:-0} big=${peaks[$command.large]:-0}
  [ $((big - small)) -le $limit ] ||
    bad "tarvix $command: peak $((big >> 10)) MiB on 512 MiB, $((small >> 10)) MiB on 1 KiB"
  [ $failed -eq 0 ] && echo "ok: tarvix $command: peak $((big >> 10)) MiB on 512 MiB, $((small >> 10)) MiB on 1 KiB"
done

# A certificate of 5 MB (an extension of 5,000,000 random bytes; openssl reads it) where a
# certificate is read or shown: each command's peak grows by at most 4 times the file's size over its
# peak with the small certificate.  The sanitizer's quarantine, which keeps freed blocks, is
# off for these runs.
head -c 5000000 /dev/urandom | xxd -p | tr -d '\n' >big.hex
printf '[req]\ndistinguished_name=dn\nprompt=no\nx509_extensions=ext\n[dn]\nCN=Big\n[ext]\n1.2.3.4=ASN1:FORMAT:HEX,OCTETSTRING:%s\n' \
  "$(cat big.hex)" >big.cnf
openssl req -x509 -newkey rsa:2048 -nodes -keyout big.key -out big.pem -days 30 -config big.cnf \
  >openssl.log 2>&1 && openssl x509 -in big.pem -noout >/dev/null 2>&1 ||
  { echo "FAIL: the large certificate: $(cat openssl.log)"; exit 1; }
rm -f big.hex big.cnf
size=$(($(stat -c %s big.pem) >> 10)) # KiB
printf 'console.println("ran");\n' >run.js
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
# case | command with CERT for the certificate
while IFS='|' read -r name command; do
  failed=0
  for cert in signer big; do
    rm -f sealed.pdf
    read -r -a words <<<"${command//CERT/$cert.pem}"
    /usr/bin/time -f %M -o time.txt "$tarvix" "${words[@]}" >run.log 2>&1 ||
      bad "$name with $cert.pem: status $?: $(cat run.log)"
    peaks[$cert]=$(tail -n 1 time.txt)
  done
  grown=$((peaks[big] - peaks[signer]))
  [ $grown -le $((4 * size)) ] ||
    bad "$name: the peak grows by $((grown >> 10)) MiB for a certificate of $((size >> 10)) MiB"
  [ $failed -eq 0 ] && echo "ok: $name: the peak grows by $((grown >> 10)) MiB for a certificate of $((size >> 10)) MiB"
done <<'TABLE'
verify --trust|verify small.signed.pdf --trust signer.pem --trust CERT
encrypt --recipient|encrypt small.pdf -o sealed.pdf --recipient CERT
js --trust|js small.pdf run.js --trust CERT
cert show|cert show CERT
TABLE

# Verifies $2.pdf (a signature without the item) and $3.pdf (with it) with --trust $1, each in
# a fresh profile: field $4 is valid in both, $3's run names the item it leaves unused ($5), and
# its peak grows by at most 4 times $3.pdf's size over $2's.  $6 names the case.
left_unused() {
  local trust=$1 bare=$2 with=$3 field=$4 notice=$5 name=$6 doc size grown
  failed=0
  for doc in $bare $with; do
    TARVIX_HOME=$(mktemp -d -p "$TARVIX_HOME") /usr/bin/time -f %M -o time.txt "$tarvix" verify \
      $doc.pdf --trust $trust >run.log 2>&1 || bad "verify $doc.pdf: status $?: $(cat run.log)"
    grep -q "^$field: valid\." run.log || bad "verify $doc.pdf said: $(cat run.log)"
    peaks[$doc]=$(tail -n 1 time.txt)
  done
  has "$(cat run.log)" "$notice" || bad "verify $with.pdf did not name what it left: $(cat run.log)"
  size=$(($(stat -c %s $with.pdf) >> 10)) # KiB
  grown=$((${peaks[$with]:-0} - ${peaks[$bare]:-0}))
  [ $grown -le $((4 * size)) ] ||
    bad "verify, $name: the peak grows by $grown KiB for a document of $size KiB"
  [ $failed -eq 0 ] && echo "ok: verify, $name: the peak grows by $grown KiB for a document of $size KiB"
}

# A signature whose revocation archive holds a CRL past the cap (a value of 18 MiB, 36 MiB of
# hex in the document; verify-times.py makes it), against the same signer's bare signature.
$PY "$src/tests/e2e/verify-times.py" "$src" "$work" - good-bare archive-crl-over-cap ||
  { echo "FAIL: the signatures of verify-times.py"; exit 1; }
left_unused root.pem good-bare archive-crl-over-cap Sig1 \
  "the CRL in the signature's revocation information (entry 2) is not used" "a CRL in the signature"
rm -f archive-crl-over-cap.pdf

# A security store whose one CRL is a FlateDecode stream of 512 MiB of zeros in 0.5 MiB of
# document (dss-bomb.py), against the same signature without the store: the stream's length is
# counted as it is decoded, never held.
$PY "$src/tests/e2e/dss-bomb.py" small.signed.pdf dss-bomb.pdf $((512 << 20)) ||
  { echo "FAIL: dss-bomb.py"; exit 1; }
left_unused signer.pem small.signed dss-bomb Signature1 \
  'the CRL in the document security store of dss-bomb.pdf ("CRLs" entry 1) is not used' \
  "a Flate bomb in the security store"
# The same bomb as one PNG predictor row of 1 GiB: no row is held to count it.
$PY "$src/tests/e2e/dss-bomb.py" small.signed.pdf dss-rows.pdf $((512 << 20)) rows ||
  { echo "FAIL: dss-bomb.py rows"; exit 1; }
left_unused signer.pem small.signed dss-rows Signature1 \
  'the CRL in the document security store of dss-rows.pdf ("CRLs" entry 1) is not used' \
  "a Flate bomb of predictor rows in the security store"

# A settings document whose trusted identity is the 5 MB certificate, attached to a PDF and
# imported into a fresh profile: the peak grows by at most 4 times the size of the PDF (the
# command's input) over its peak with the small certificate, and the book receives the identity.
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
qpdf --empty base.pdf || { echo "FAIL: qpdf --empty"; exit 1; }
failed=0
for cert in signer big; do
  mkdir -p "ids-$cert"
  { printf '<?xml version="1.0"?>\n<SecuritySettings><TrustedIdentities><Identity>'
    printf '<ImportAction>1</ImportAction><Certificate>'
    openssl x509 -in $cert.pem -outform DER | base64 -w0
    printf '</Certificate><Trust><Root>1</Root></Trust></Identity></TrustedIdentities></SecuritySettings>'
  } >"ids-$cert/SecuritySettings.xml"
  qpdf base.pdf --add-attachment "ids-$cert/SecuritySettings.xml" --key=SecuritySettings.xml -- \
    ids-$cert.pdf || bad "qpdf --add-attachment of ids-$cert.pdf"
  home=$(mktemp -d -p "$TARVIX_HOME")
  TARVIX_HOME=$home /usr/bin/time -f %M -o time.txt "$tarvix" prefs import ids-$cert.pdf --identities \
    --script yes.script >run.log 2>&1 || bad "prefs import ids-$cert.pdf: status $?: $(cat run.log)"
  grep -qx imported run.log || bad "prefs import ids-$cert.pdf said: $(cat run.log)"
  [ $cert = signer ] || [ -n "$(find "$home" -name addressbook.tarvdata -size +4000k)" ] ||
    bad "prefs import ids-$cert.pdf: the book lacks the certificate"
  peaks[$cert]=$(tail -n 1 time.txt)
done
size=$(($(stat -c %s ids-big.pdf) >> 10)) # KiB
grown=$((peaks[big] - peaks[signer]))
[ $grown -le $((4 * size)) ] ||
  bad "prefs import --identities: the peak grows by $((grown >> 10)) MiB for a document of $((size >> 10)) MiB"
[ $failed -eq 0 ] && echo "ok: prefs import --identities: the peak grows by $((grown >> 10)) MiB for a document of $((size >> 10)) MiB"

# The large certificate is shown whole, every record of it: the viewer's X.509 data row begins
# with the certificate's own bytes and ends in the cut mark, and its SHA-1 digest is openssl's.
failed=0
"$tarvix" cert show big.pem >show.txt 2>show.err || bad "cert show big.pem: status $?: $(cat show.err)"
der=$(openssl x509 -in big.pem -outform DER | head -c 64 | xxd -p -u -c 64 | sed 's/../& /g; s/ $//')
sha1=$(openssl x509 -in big.pem -noout -fingerprint -sha1 | sed 's/.*=//; s/:/ /g')
awk -F'\t' -v der="$der" '$1 == "row" && $3 == "X.509 data" && index($4, der) == 1 &&
  $4 ~ /…$/ && $4 == $5 { found = 1 } END { exit !found }' show.txt ||
  bad "cert show big.pem: no X.509 data row that begins with the certificate's bytes"
grep -qx "$(printf 'row\t103\tSHA-1 digest\t%s\t%s' "$sha1" "$sha1")" show.txt ||
  bad "cert show big.pem: the SHA-1 digest is not openssl's $sha1"
grep -qx "$(printf 'tab\tLegal Notice')" show.txt || bad "cert show big.pem: the records stop before the last tab"
[ $failed -eq 0 ] && echo "ok: cert show big.pem: every record, the X.509 data cut with its mark"
exit $fail
