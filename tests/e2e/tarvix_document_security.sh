#!/usr/bin/env bash
# tarvix open with the document-security step on documents from tarvix encrypt, opened with the
# recipient's digital ID: the crypt handler's security summary (accessibility, copying, changes,
# printing, the algorithm line) agrees, row by row, with qpdf --show-encryption of the
# document's Standard twin (its /P from the recipient's permission mask), and a document
# without security shows nothing.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
here=$src/tests/e2e support=$src/tests/support
strings=$src/bundle/Resources/strings.txt
str() { grep -P "\t$1\t" "$strings" | cut -f3; }

reader_id "Security Reader" reader-pass-3 password
blank_pdf plain.pdf
out=$("$tarvix" sign plain.pdf -o first.pdf --id reader.p12 --password-file password 2>&1) ||
  { echo "FAIL: the first run: $out"; exit 1; }

# What the summary should show, from qpdf's rows: Acce, Exct, Chgd, Prtd, Algv.
expected() {
  local shown=$1 bits=$2 allowed
  allowed() { grep -q "^$1: allowed" <<<"$shown"; }
  allowed "extract for accessibility" && echo "Acce	$(str IDS_Yes)" || echo "Acce	$(str IDS_No)"
  allowed "extract for any purpose" && echo "Exct	$(str IDS_Yes)" || echo "Exct	$(str IDS_No)"
  local a=0 f=0 n=0 o=0 change
  allowed "modify document assembly" && a=1
  allowed "modify forms" && f=1
  allowed "modify annotations" && n=1
  allowed "modify other" && o=1
  case $a$f$n$o in
    1111) change=IDS_USER_PERMS_CHANGE_ALL ;;
    0111) change=IDS_USER_PERMS_CHANGE_FILL_ANNOT_MODIFY ;;
    0110) change=IDS_USER_PERMS_CHANGE_ANNOT_FILL ;;
    0100) change=IDS_USER_PERMS_CHANGE_FORM_FILL ;;
    1000) change=IDS_USER_PERMS_CHANGE_DOC_ASSEMBLY ;;
    0000) change=IDS_USER_PERMS_CHANGE_NONE ;;
    *) change="unexpected $a$f$n$o" ;;
  esac
  echo "Chgd	$(str "$change")"
  if allowed "print high resolution"; then echo "Prtd	$(str IDS_USER_PERMS_PRINT_PS)"
  elif allowed "print low resolution"; then echo "Prtd	$(str IDS_USER_PERMS_PRINT_BASIC)"
  else echo "Prtd	$(str IDS_USER_PERMS_PRINT_NONE)"; fi
  local alg
  case $(grep '^stream encryption method:' <<<"$shown") in
    *AESv2*|*AESv3*) alg=AES ;;
    # Without crypt filters (V below 4) qpdf names no method: RC4.
    *RC4*|'') alg=RC4 ;;
    *) alg=none ;;
  esac
  echo "Algv	$(str IDS_KEYALG_GEN | sed "s/%dNUM%/$bits/; s/%dALG%/$alg/")"
}

# The viewer's status tip: the handler's tip, then the viewer's text for what is refused, where
# changing counts as refused only when qpdf allows none of the four kinds of change.
status_expected() {
  local shown=$1 e=Edit p=Print c=Copy why
  allowed() { grep -q "^$1: allowed" <<<"$shown"; }
  for row in "modify document assembly" "modify forms" "modify annotations" "modify other"; do
    allowed "$row" && e=
  done
  { allowed "print high resolution" || allowed "print low resolution"; } && p=
  allowed "extract for any purpose" && c=
  case $e$p$c in
    EditPrintCopy) why="Changing, printing and copying this document are not allowed." ;;
    EditPrint) why="Changing and printing this document are not allowed." ;;
    EditCopy) why="Changing and copying this document are not allowed." ;;
    Edit) why="Changing this document is not allowed." ;;
    PrintCopy) why="Printing and copying this document are not allowed." ;;
    Print) why="Printing this document is not allowed." ;;
    Copy) why="Copying this document is not allowed." ;;
    *) why= ;;
  esac
  echo "document status: $(str IDS_RIZORE_SECURITY_TIP)"
  [ -n "$why" ] && printf '\n%s\n' "$why"
  return 0
}

# case | permission code | cipher
while IFS='|' read -r name code cipher; do
  [ -z "$name" ] && continue
  failed=0
  rm -f enc.pdf std.pdf rows.txt
  out=$("$tarvix" encrypt plain.pdf -o enc.pdf --cipher "$cipher" --recipient "reader.pem:$code" 2>&1) ||
    { bad "$name: encrypt: $out"; continue; }
  k=$($PY "$here/recipients-key.py" enc.pdf reader.pem reader.key) || { bad "$name: no key"; continue; }
  key=$(head -1 <<<"$k") mask=$(sed -n 2p <<<"$k")
  $PY "$support/swap-standard.py" enc.pdf std.pdf "$mask"
  shown=$(qpdf "--password=$key" --password-is-hex-key --show-encryption std.pdf 2>&1) ||
    { bad "$name: qpdf --show-encryption: $shown"; continue; }
  want=$(expected "$shown" $((${#key} * 4)))
  cat >open.script <<EOF2
dialog "Log In"
  type 'cpwd' "reader-pass-3"
  press default
document-security
dialog "rtkSecuritySettings"
  dump "$work/rows.txt"
  snapshot
  press 1
EOF2
  out=$("$tarvix" open enc.pdf --script open.script --snapshots "shots-$code-$cipher" 2>&1) ||
    { bad "$name: open: $out"; continue; }
  has "$out" "document security: Orvane.RizOre" || bad "$name: the step says: $out"
  got=$(grep '^item	' rows.txt | cut -f2- | grep -E '^(Acce|Exct|Chgd|Prtd|Algv|Note)	')
  [ "$got" = "$want" ] || bad "$name: the summary shows
$got
and qpdf's rows give
$want"
  # The status line, and the two lines after it when the first of them is empty.
  got=$(awk '/^document status: /{print; n=1; next} n==1&&$0==""{print; n=2; next}
             n==2{print} {n=0}' <<<"$out")
  want=$(status_expected "$shown")
  [ "$got" = "$want" ] || bad "$name: the status tip is
$got
and qpdf's rows give
$want"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<'EOF'
every permission, AES-128|211|aes128
nothing allowed|0|aes128
filling, annotating and modifying without assembly|24|aes128
annotating and filling, low printing, accessibility|45|aes128
copying and accessibility, RC4|3|rc4
every permission, AES-256|211|aes256
EOF

# A document without security: the step shows no dialog.
printf 'document-security\n' >plain.script
out=$("$tarvix" open plain.pdf --script plain.script 2>&1) || bad "plain document: $out"
has "$out" "document security: none" || bad "plain document: the step says: $out"
[ $fail -eq 0 ] && echo "ok: a document without security"
exit $fail
