#!/usr/bin/env bash
# The appearance editor through the signing dialog's new-appearance command: Cancel leaves the
# profile's appearances.tarvdata byte-identical, OK leaves it passing qpdf --check with the new
# appearance's name, the editor's picture shows the preview form, and a signature made with
# the new appearance (tarvix sign --rect ... --appearance N) shows its labelled items in
# pdftotext after qpdf flattens the annotations.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
dlg() { $PY "$src/tests/e2e/sign-dialog.py" "$@"; }

self_signed_id "Editor Road Signer"
dlg fixture visible.pdf rect=72,600,272,650 || exit 1
blank_pdf plain.pdf
"$tarvix" sign plain.pdf -o first.pdf --id signer.p12 --password-file password >first.log 2>&1 ||
  { echo "FAIL: the first run: $(cat first.log)"; exit 1; }
file=$TARVIX_HOME/User/Security/appearances.tarvdata
new=$(grep -P '\tIDS_GSP_CreateNewAppearance\t' "$src/bundle/Resources/strings.txt" | cut -f3)

# new NAME cancel|ok: the signing dialog's new-appearance command, the editor answered, then
# the signing dialog cancelled.
new_appearance() {
  local press=1
  [ "$2" = cancel ] && press=2
  cat >answers.script <<EOF
dialog "rtkGetSigningParams"
    select 'ap_N' "$new"
    press cancel
dialog "rtkEditSigAP"
    type 'apnm' "$1"
    snapshot
    press $press
EOF
  rm -rf pics
  out=$("$tarvix" sign visible.pdf -o out.pdf --field Sig1 --script answers.script \
    --snapshots pics 2>&1)
  s=$?
}

case="OK stores the appearance"; failed=0
new_appearance "Editor Look" ok
[ $s -eq 1 ] || bad "$case: status $s: $out"
[ -e "$file" ] || bad "$case: no appearance file"
qpdf --check "$file" >qpdf.log 2>&1 || bad "$case: qpdf --check: $(tail -3 qpdf.log)"
grep -aq "Editor Look" "$file" || $PY -c 'import pikepdf, sys
p = pikepdf.open(sys.argv[1]); sys.exit(0 if "Editor Look" in str(p.Root.Names) else 1)' "$file" ||
  bad "$case: the file does not name the appearance"
pic=$(grep -l 'data-dialog="Configure Signature Appearance"' pics/*.svg 2>/dev/null | tail -1)
[ -n "$pic" ] && grep -q 'data-name="form ' "$pic" || bad "$case: the editor's picture shows no preview"
[ $failed -eq 0 ] && echo "ok: $case"

case="Cancel leaves the file as it was"; failed=0
cp "$file" before.tarvdata
new_appearance "Never Kept" cancel
[ $s -eq 1 ] || bad "$case: status $s: $out"
cmp -s "$file" before.tarvdata || bad "$case: the appearance file changed"
[ $failed -eq 0 ] && echo "ok: $case"

case="a signature with the new appearance"; failed=0
rm -f out.pdf flat.pdf
out=$("$tarvix" sign plain.pdf -o out.pdf --id signer.p12 --password-file password \
  --rect 1:20,20,280,120 --appearance 0 --reason Testing 2>&1) || bad "$case: sign: $out"
qpdf --check out.pdf >qpdf.log 2>&1 || bad "$case: qpdf --check: $(tail -3 qpdf.log)"
qpdf --flatten-annotations=all out.pdf flat.pdf >/dev/null 2>&1
[ $? -eq 0 ] || [ $? -eq 3 ] || bad "$case: qpdf --flatten-annotations"
text=$(pdftotext -layout flat.pdf - 2>&1)
rest=$text
for label in "Name: Editor Road Signer" "Reason: Testing" "Date: "; do
  if has "$rest" "$label"; then rest=${rest#*"$label"}; else bad "$case: no \"$label\" in order: $text"; fi
done
[ $failed -eq 0 ] && echo "ok: $case"
exit $fail
