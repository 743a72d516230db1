#!/usr/bin/env bash
# The secure-envelope wizard through tarvix open: two titled documents packed into the
# committed template under the password policy, saved and judged by qpdf, pikepdf and pdfinfo;
# the mail subject and message read back by a console script; a protected template drops the
# policy step and an unprotected one brings it back once; the sender step follows the
# identity and its "do not show" box; a Japanese interface puts the last name first; a "PDF"
# in capitals is no template; Cancel and a template copy cut short leave nothing behind.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
here=$src/tests/e2e
work=$(mktemp -d)
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
cd "$work" || exit 1

$PY -c "
import pikepdf
for n, t in (('a', 'Report A'), ('b', 'Budget B')):
    p = pikepdf.new(); p.add_blank_page(); p.docinfo['/Title'] = t; p.save(n + '.pdf')
" || bad "documents"
$PY "$src/hosted-services/Tests/testdata/envelope-template.py" plain.pdf secure || bad "template"
$PY "$src/hosted-services/Tests/testdata/envelope-template.py" locked.pdf secure --owner-password owner-pw || bad "locked template"

# A fresh profile with templates and an identity (items 1 name, 3 mail, 6 first, 7 last).
profile() { # home [identity lines...]
  local home=$1
  shift
  rm -rf "$home"
  mkdir -p "$home/User/Envelopes/Templates"
  cp plain.pdf "$home/User/Envelopes/Templates/envelope.pdf"
  : >"$home/identity"
  for item in "$@"; do
    printf '%s\t%s\n' "${item%%=*}" "$(printf '%s' "${item#*=}" | od -An -tx1 | tr -d ' \n')" >>"$home/identity"
  done
}
leftovers() { find "$TMPDIR" -maxdepth 1 -name 'tarvix-*' | wc -l; }
run() { # home script [args...]
  local home=$1 script=$2
  shift 2
  TARVIX_HOME=$home "$tarvix" open "$@" --script "$script"
}
NEXT="    press 'wzNX'"

# 1. The envelope of two documents under the password policy.
profile "$work/h1" "1=Ann Smith" "3=ann@example.com"
printf 'console.println(this.emailDefaultParams.subject);\nconsole.println(JSON.stringify(this.emailDefaultParams.message));\n' >mail.js
cat >env.txt <<EOS
menu "qvkline:SecureUITaskSecureEnvelope"
dialog "Create Secure Envelope"
$NEXT
$NEXT
    select 'plcy' "Password security"
$NEXT
$NEXT
dialog "Password Security"
    type 'upw_' "U"
    press "OK"
alert "take effect when the document is saved"
    press 1
console "$work/mail.js"
save "$work/env.pdf"
EOS
out=$(run "$work/h1" env.txt a.pdf b.pdf 2>&1) || bad "envelope run: $out"
[ "$(sed -n 1p <<<"$out")" = "Secure envelope" ] || bad "mail subject: $out"
grep -q '^"Please find enclosed a secure envelope.\\r\\rOpen the attached file.*Tarvix 5 or later' <<<"$out" ||
  bad "mail message: $out"
qpdf --check --password=U env.pdf >/dev/null 2>&1 || bad "qpdf --check"
qpdf --requires-password env.pdf; [ $? -eq 0 ] || bad "the envelope opens without its password"
for f in a.pdf b.pdf; do
  qpdf --password=U --show-attachment=$f env.pdf | cmp -s - $f || bad "attachment $f differs"
done
pdfinfo -upw U env.pdf | grep -q '^Producer: *Tarvix Security Envelope 8.0$' || bad "producer: $(pdfinfo -upw U env.pdf)"
got=$($PY -c "
import pikepdf
p = pikepdf.open('env.pdf', password='U')
for n, f in sorted(p.attachments.items()): print(n, f.description)
for f in p.Root.AcroForm.Fields: print(str(f.T), '=', str(f.get('/V', '')))
")
grep -qx 'a.pdf Report A' <<<"$got" || bad "description of a.pdf: $got"
grep -qx 'b.pdf Budget B' <<<"$got" || bad "description of b.pdf: $got"
grep -qx 'envelope.sender = Ann Smith <ann@example.com>' <<<"$got" || bad "sender: $got"
grep -qx 'envelope.recipient = to be filled' <<<"$got" || bad "recipient: $got"
grep -Eqx 'envelope.date = [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8}' <<<"$got" || bad "date: $got"
[ "$(leftovers)" -le 1 ] || bad "temporary files: $(ls "$TMPDIR")"

# 2. A protected template: the alert, the policy step gone; an unprotected one brings it back
# once, directly after the template step.
profile "$work/h2" "1=Ann Smith" "3=ann@example.com"
cp locked.pdf "$work/h2/User/Envelopes/Templates/locked.pdf"
cat >steps.txt <<EOS
menu "qvkline:SecureUITaskSecureEnvelope"
dialog "Create Secure Envelope"
$NEXT
    select 'tmpl' "locked.pdf - Envelope template"
$NEXT
    dump "$work/steps1.txt"
    press 'wzBK'
    select 'tmpl' "envelope.pdf - Envelope template"
$NEXT
    dump "$work/steps2.txt"
    press 'wzBK'
$NEXT
    dump "$work/steps3.txt"
    press 'wzCN'
alert "protected"
    press 1
EOS
out=$(run "$work/h2" steps.txt a.pdf 2>&1) || bad "template run: $out"
steps() { grep -P '^item\twzT[0-9]\t.' "$1" | cut -f3 | paste -sd'|'; }
[ "$(steps steps1.txt)" = "Documents to enclose|Envelope template|Finish" ] || bad "protected template steps: $(steps steps1.txt)"
[ "$(steps steps2.txt)" = "Documents to enclose|Envelope template|Security policy|Finish" ] ||
  bad "unprotected template steps: $(steps steps2.txt)"
[ "$(steps steps3.txt)" = "$(steps steps2.txt)" ] || bad "policy step twice: $(steps steps3.txt)"
[ "$(leftovers)" -le 1 ] || bad "temporary files after Cancel: $(ls "$TMPDIR")"

# 3. The sender step: shown for an identity without mail, its box keeps it away next time.
profile "$work/h3" "1=Ann Smith"
cat >ident.txt <<EOS
menu "qvkline:SecureUITaskSecureEnvelope"
dialog "Create Secure Envelope"
$NEXT
$NEXT
$NEXT
    type 'mail' "ann@example.com"
    tick 'show'
    dump "$work/ident1.txt"
    press 'wzCN'
EOS
out=$(run "$work/h3" ident.txt a.pdf 2>&1) || bad "identity run: $out"
grep -q $'\tYour identity$' ident1.txt || bad "identity step missing: $(steps ident1.txt)"
cat >ident2.txt <<EOS
menu "qvkline:SecureUITaskSecureEnvelope"
dialog "Create Secure Envelope"
    dump "$work/ident2.dump"
    press 'wzCN'
EOS
# Cancel on the sender step keeps nothing; finish it once with the box ticked.
cat >ident3.txt <<EOS
menu "qvkline:SecureUITaskSecureEnvelope"
dialog "Create Secure Envelope"
$NEXT
$NEXT
$NEXT
    tick 'show'
$NEXT
    press 'wzCN'
EOS
out=$(run "$work/h3" ident3.txt a.pdf 2>&1) || bad "identity box run: $out"
out=$(run "$work/h3" ident2.txt a.pdf 2>&1) || bad "identity second run: $out"
grep -q $'\tYour identity$' ident2.dump && bad "identity step after its box: $(steps ident2.dump)"

# 4. Japanese: the last name first; a "PDF" in capitals is no template, a subfolder's pdf is.
profile "$work/h4" "6=Taro" "7=Yamada" "3=taro@example.com"
mv "$work/h4/User/Envelopes/Templates/envelope.pdf" "$work/h4/User/Envelopes/Templates/UPPER.PDF"
mkdir -p "$work/h4/User/Envelopes/Templates/sub"
cp plain.pdf "$work/h4/User/Envelopes/Templates/sub/inner.pdf"
cat >jpn.txt <<EOS
menu "qvkline:SecureUITaskSecureEnvelope"
dialog "Create Secure Envelope"
$NEXT
    dump 'tmpl' "$work/templates.txt"
$NEXT
$NEXT
$NEXT
save "$work/jpn.pdf"
EOS
out=$(TARVIX_LANGUAGE=JPN run "$work/h4" jpn.txt a.pdf 2>&1) || bad "japanese run: $out"
[ "$(cut -f2 templates.txt)" = "inner.pdf - Envelope template" ] || bad "templates: $(cat templates.txt)"
$PY -c "
import pikepdf
p = pikepdf.open('jpn.pdf')
print([str(f.get('/V', '')) for f in p.Root.AcroForm.Fields if str(f.T) == 'envelope.sender'][0])
" | grep -qx 'Yamada Taro <taro@example.com>' || bad "japanese sender line"

# 5. A template copy cut short (the host's file writes fail) is reported and opens nothing.
profile "$work/h5" "1=Ann Smith" "3=ann@example.com"
before=$(leftovers)
cat >short.txt <<EOS
menu "qvkline:SecureUITaskSecureEnvelope"
dialog "Create Secure Envelope"
$NEXT
$NEXT
$NEXT
$NEXT
dialog "Error"
    press 1
console "$work/front.js"
EOS
printf 'console.println(this.getField("envelope.sender") === null);\n' >front.js
out=$(run "$work/h5" short.txt a.pdf --fail TarvSupport:35 2>&1) || bad "short copy run: $out"
grep -qx 'true' <<<"$out" || bad "the front document after a failed copy: $out"
[ "$(leftovers)" = "$before" ] || bad "temporary files after a short copy: $(ls "$TMPDIR")"

exit $fail
