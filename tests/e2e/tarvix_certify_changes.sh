#!/usr/bin/env bash
# What tarvix verify says of the changes after a signature.  A form whose page tree carries the
# page's resources and media box (certify-changes.py) is signed with tarvix sign, as an approval
# and certified at P 1, 2 and 3, and certified by an independent signer (pikepdf and openssl
# cms); then one change is appended to each, as an attacker or a form filler would, and judged
# by qpdf, pdftotext and pdfinfo.  Each file is verified in a fresh profile with --trust: the
# line names the change, and the exit status is 1 exactly when a change is not allowed (the
# signature then reads invalid, an approval too).
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
helper="$src/tests/e2e/certify-changes.py"

# The PKI of tarvix_verify.sh (a root and a signer it issued), the signer's ID for tarvix sign.
road_signer_id
$PY "$helper" base base.pdf || { echo "FAIL: base.pdf"; exit 1; }
qpdf --check base.pdf >/dev/null 2>&1 || bad "base.pdf: qpdf --check"

sign() { # IN OUT [tarvix sign options]
  local in=$1 out=$2
  shift 2
  "$tarvix" sign "$in" -o "$out" --id signer.p12 --password-file password "$@" >sign.log 2>&1 ||
    bad "tarvix sign $in $*: $(cat sign.log)"
}

change() { # IN OUT KIND
  $PY "$helper" change "$1" "$2" "$3" || bad "$2: the change $3"
  if [ "$3" != tail ]; then
    qpdf --check "$2" >qpdf.log 2>&1 || bad "$2: qpdf --check: $(tail -3 qpdf.log)"
  fi
}

# expect FILE STATUS FIELD TEXT...: verified in a fresh profile, FILE exits with STATUS and
# the line of FIELD holds each TEXT.
expect() {
  local file=$1 status=$2 field=$3 home v s line text
  shift 3
  home=$(mktemp -d)
  v=$(TARVIX_HOME=$home "$tarvix" verify "$file" --trust root.pem 2>&1)
  s=$?
  rm -rf "$home"
  [ $s -eq "$status" ] || bad "$file: status $s, not $status: $v"
  line=$(printf '%s\n' "$v" | grep "^$field: ")
  for text in "$@"; do
    has "$line" "$text" || bad "$file: the line of $field lacks \"$text\": $v"
  done
}

shows() { # FILE TEXT: what a reader shows of the page
  has "$(pdftotext "$1" - 2>/dev/null)" "$2" || bad "$1: pdftotext does not show \"$2\""
}

# Approvals.
failed=0
sign base.pdf a.pdf --field Sig1
expect a.pdf 0 Sig1 "Sig1: valid." "Unchanged since it was signed."
change a.pdf a-content.pdf content
shows a-content.pdf "Changed text"
expect a-content.pdf 1 Sig1 "Sig1: invalid." "Changed since it was signed: not allowed (page content)"
change a.pdf a-tail.pdf tail
has "$(qpdf --show-object=4 --filtered-stream-data a-tail.pdf 2>/dev/null)" "Appended text" ||
  bad "a-tail.pdf: qpdf does not read the appended content"
expect a-tail.pdf 1 Sig1 "Sig1: invalid." "Changed since it was signed: not allowed (bytes after the signed revision)"
printf '\n%%%% a stray line\n' | cat a.pdf - >a-stray.pdf
expect a-stray.pdf 0 Sig1 "Sig1: valid." "Changed since it was signed: bytes after the signed revision not covered."
sign a.pdf a-second.pdf
expect a-second.pdf 0 Sig1 "Sig1: valid." "Changed since it was signed: signing"
expect a-second.pdf 0 Signature1 "Signature1: valid." "Unchanged since it was signed."
change a.pdf a-form.pdf form
shows a-form.pdf "Bob"
expect a-form.pdf 0 Sig1 "Sig1: valid." "Changed since it was signed: form filling"
[ $failed -eq 0 ] && echo "ok: approvals"

# Certifications made here (t) and by the independent signer (p), at each level.
for n in 1 2 3; do
  sign base.pdf t$n.pdf --field Sig1 --certify "$n"
  $PY "$helper" sign base.pdf p$n.pdf Sig1 "$n" signer.pem signer.key.pem || bad "p$n.pdf: signing"
  for who in t p; do
    failed=0
    doc=$who$n
    qpdf --check $doc.pdf >/dev/null 2>&1 || bad "$doc.pdf: qpdf --check"
    expect $doc.pdf 0 Sig1 "Sig1: valid." "Unchanged since it was signed."
    # Allowed changes, each still valid and named.
    if [ "$n" -ge 2 ]; then
      change $doc.pdf $doc-form.pdf form
      expect $doc-form.pdf 0 Sig1 "Sig1: valid." "Changed since it was signed: form filling"
      sign $doc.pdf $doc-signed.pdf
      expect $doc-signed.pdf 0 Sig1 "Sig1: valid." "Changed since it was signed: signing"
      expect $doc-signed.pdf 0 Signature1 "Signature1: valid." "Unchanged since it was signed."
      sign $doc.pdf $doc-visible.pdf --rect 1:100,100,200,140
      expect $doc-visible.pdf 0 Sig1 "Sig1: valid." "Changed since it was signed: signing"
    else
      change $doc.pdf $doc-form.pdf form
      expect $doc-form.pdf 1 Sig1 "Changed since it was signed: not allowed (form filling)"
    fi
    change $doc.pdf $doc-annot.pdf annot
    if [ "$n" -eq 3 ]; then
      expect $doc-annot.pdf 0 Sig1 "Sig1: valid." "Changed since it was signed: annotations"
    else
      expect $doc-annot.pdf 1 Sig1 "Changed since it was signed: not allowed (annotations)"
    fi
    # Forbidden changes.
    for kind in "content|page content" "resources|page resources" "rotate|pages" \
      "redefine|page resources" "tail|bytes after the signed revision"; do
      change $doc.pdf $doc-${kind%%|*}.pdf "${kind%%|*}"
      expect $doc-${kind%%|*}.pdf 1 Sig1 "Changed since it was signed: not allowed (${kind#*|})"
    done
    [ $failed -eq 0 ] && echo "ok: certified at P $n by $who"
  done
done

# What a reader shows after the forbidden changes of the page tree and its objects.
failed=0
shows t2.pdf "Form text"
shows t2-resources.pdf "Replaced text"
shows t2-redefine.pdf "Redefined text"
has "$(pdfinfo t2-rotate.pdf 2>/dev/null)" "Page rot:        90" || bad "t2-rotate.pdf: not turned"
[ $failed -eq 0 ] && echo "ok: readers show the changes"

exit $fail
