#!/usr/bin/env bash
# tarvix sign --script through the signing dialog ("rtkGetSigningParams"), a fresh profile per
# case: the digital ID list, the password check (an empty password spends no try, three refused
# ones end the dialog), the refresh, the review of document warnings a certification needs, the
# reason, location and contact information, the lock a seed value fixes, a certification's
# permission, a required appearance that is missing, the pictures of the preview and of the ID
# card (the text card, and a page of "DefaultID.pdf" in the templates folder).  Signed files
# pass qpdf --check and openssl cms -verify over their byte ranges; pikepdf reads what was
# chosen; the preferences keep it.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
dlg() { $PY "$src/tests/e2e/sign-dialog.py" "$@"; }

self_signed_id "Dialog Road Signer"
cp signer.pem root.pem
dlg fixture invisible.pdf || exit 1
dlg fixture visible.pdf rect=72,600,272,650 || exit 1
cp invisible.pdf invisible.orig

# A fresh profile that knows the ID (a first run with its password), or none with "none".
fresh_profile() {
  rm -rf "$TARVIX_HOME" pics && mkdir -p "$TARVIX_HOME" pics
  [ "$1" = none ] && return 0
  "$tarvix" sign invisible.pdf -o first.pdf --id signer.p12 --password-file password \
    >first.log 2>&1 || { bad "$case: the first run: $(cat first.log)"; return 1; }
  rm -f first.pdf
}
# sign IN FIELD [options]: runs tarvix sign with answers.script, status in $s and output in $out.
sign() {
  local in=$1 field=$2
  shift 2
  rm -f out.pdf
  out=$("$tarvix" sign "$in" -o out.pdf --field "$field" --script answers.script \
    --snapshots pics "$@" 2>&1)
  s=$?
}
# The state of an item in the first (or $2-th, or the last) picture: "enabled" or "disabled"
# and its texts, or "hidden".  A picture is kept when a dialog opens, at each snapshot and
# before each press.
item() {
  local pic
  if [ "${2:-}" = last ]; then pic=$(ls pics/*.svg 2>/dev/null | tail -1)
  else pic=$(ls pics/*.svg 2>/dev/null | sed -n "${2:-1}p"); fi
  [ -n "$pic" ] || { echo "no-picture"; return; }
  local line
  line=$(dlg svg "$pic" | awk -v id="$1" '$1 == id { $1 = ""; print substr($0, 2); exit }')
  echo "${line:-hidden}"
}
# Checks a signed out.pdf: qpdf, the CMS value over the byte ranges, and the fields' values;
# the arguments go to sign-check.py (certify=P for a certification).
signed_ok() {
  qpdf --check out.pdf >qpdf.log 2>&1 || bad "$case: qpdf --check: $(tail -3 qpdf.log)"
  mkdir -p judged
  $PY "$src/tests/e2e/sign-check.py" out.pdf Sig1 judged "$@" >check.log 2>&1 ||
    bad "$case: $(cat check.log)"
  openssl cms -verify -binary -inform DER -in judged/sig.der -content judged/ranges.bin \
    -CAfile root.pem -purpose any -out /dev/null >cms.log 2>&1 ||
    bad "$case: openssl cms -verify: $(cat cms.log)"
  dlg fields out.pdf Sig1 >fields.txt || bad "$case: pikepdf cannot read out.pdf"
}
field() { sed -n "s/^$1=//p" fields.txt; }
# sign_ok IN [sign-check.py expectations]: signs IN's Sig1 (status 0) and checks out.pdf.
sign_ok() {
  local in=$1
  shift
  sign "$in" Sig1
  [ $s -eq 0 ] || bad "$case: status $s: $out"
  [ -e out.pdf ] && signed_ok "$@"
}
pref() { "$tarvix" prefs get Security RizOre "$1" 2>/dev/null; }
set_pref() { "$tarvix" prefs set "$1" Security RizOre "$2" "$3" >/dev/null || bad "$case: prefs set $2"; }

# No ID: the add-ID wizard comes first; closed, the signing stops without the signing dialog,
# writes nothing and leaves IN as it was.
case="no digital ID"; failed=0
fresh_profile none
printf 'dialog "#20142"\n    press '"'"'wzCN'"'"'\n' >answers.script
sign invisible.pdf Sig1
[ $s -eq 1 ] || bad "$case: status $s: $out"
[ -e out.pdf ] && bad "$case: out.pdf was written"
cmp -s invisible.pdf invisible.orig || bad "$case: IN changed"
has "$out" "did not sign" || bad "$case: the failure is not told: $out"
has "$out" "never used" && bad "$case: the wizard was not shown: $out"
[ $failed -eq 0 ] && echo "ok: $case"

# An empty password spends no try: empty, two wrong ones, then the right one signs.
case="an empty password"; failed=0
fresh_profile known || exit 1
cat >answers.script <<'S'
alert "A password is required for this digital ID."
    press 1
alert "The password is not correct." always
    press 1
dialog "rtkGetSigningParams"
    snapshot
    press "Sign"
    type 'idPW' "wrong-one-7"
    press "Sign"
    type 'idPW' "wrong-two-7"
    press "Sign"
    type 'idPW' "signer-pass"
    press "Sign"
S
sign_ok invisible.pdf
has "$(item id_N)" "Dialog Road Signer" || bad "$case: id_N: $(item id_N)"
# The text card carries the issuer's line; the dialog's own issuer line is not shown beside it.
[ "$(item id_C)" = hidden ] || bad "$case: id_C beside the card: $(item id_C)"
[ "$(grep -o 'Issued by:' "$(ls pics/*.svg | head -1)" | wc -l)" = 1 ] &&
  grep -q '>Dialog Road Signer<' "$(ls pics/*.svg | head -1)" || bad "$case: the issuer is not shown once"
[ "$(pref APIndex)" = "-1" ] || bad "$case: APIndex $(pref APIndex)"
[ $failed -eq 0 ] && echo "ok: $case"

# Three refused passwords end the dialog: nothing written, no fourth try (the right password
# offered after them is never typed), no typed text kept.
case="three refused passwords"; failed=0
fresh_profile known || exit 1
cat >answers.script <<'S'
alert "The password is not correct." always
    press 1
dialog "rtkGetSigningParams"
    type 'idPW' "wrong-one-7"
    press "Sign"
    type 'idPW' "wrong-two-7"
    press "Sign"
    type 'idPW' "wrong-three-7"
    press "Sign"
    type 'idPW' "signer-pass"
    press "Sign"
S
sign invisible.pdf Sig1 >/dev/null
[ $s -eq 1 ] || bad "$case: status $s: $out"
[ -e out.pdf ] && bad "$case: out.pdf was written"
has "$out" "never used" && bad "$case: the refusal was not shown: $out"
printf '%s' "$out" >run.log
for typed in wrong-one-7 wrong-two-7 wrong-three-7; do
  holds_secret "$typed" "$TARVIX_HOME" pics run.log && bad "$case: \"$typed\" was kept"
done
[ $failed -eq 0 ] && echo "ok: $case"

# The refresh reloads the IDs and selects the first again.
case="refresh"; failed=0
fresh_profile known || exit 1
cat >answers.script <<'S'
dialog "rtkGetSigningParams"
    select 'id_N' "Refresh the ID List"
    snapshot
    type 'idPW' "signer-pass"
    press "Sign"
S
sign invisible.pdf Sig1
[ $s -eq 0 ] || bad "$case: status $s: $out"
has "$(item id_N)" "Dialog Road Signer" || bad "$case: id_N after the refresh: $(item id_N)"
[ $failed -eq 0 ] && echo "ok: $case"

# A required review keeps OK of a certification disabled until "dw_v"; an approval needs none.
for kind in certification approval; do
  case="required review, $kind"; failed=0
  fresh_profile known || exit 1
  set_pref --int ShowDocumentWarnings 1
  set_pref --int RequireReviewWarnings 1
  cat >answers.script <<'S'
dialog "rtkGetSigningParams"
    snapshot
S
  if [ $kind = certification ]; then
    printf "    press 'dw_v'\n    snapshot\n" >>answers.script
    extra=(--certify 2)
  else
    extra=()
  fi
  printf "    type 'idPW' \"signer-pass\"\n    press \"Sign\"\n" >>answers.script
  sign invisible.pdf Sig1 ${extra[@]+"${extra[@]}"}
  [ $s -eq 0 ] || bad "$case: status $s: $out"
  if [ $kind = certification ]; then
    has "$(item 1 1)" disabled || bad "$case: OK before the review: $(item 1 1)"
    has "$(item 1 last)" enabled || bad "$case: OK after the review: $(item 1 last)"
    has "$(item dw_p last)" "Document warnings reviewed" || bad "$case: dw_p: $(item dw_p last)"
  else
    # A review required for certifications only: an approval shows and needs none.
    [ "$(item dw__)" = hidden ] || bad "$case: warnings shown: $(item dw__)"
    has "$(item 1)" enabled || bad "$case: OK: $(item 1)"
  fi
  [ $failed -eq 0 ] && echo "ok: $case"
done

# Reason, location and contact information as typed (trimmed), kept in the preferences.
case="reason, location and contact"; failed=0
fresh_profile known || exit 1
set_pref --bool AllowReasonWhenSigning true
set_pref --bool AllowOtherInfoWhenSigning true
cat >answers.script <<'S'
dialog "rtkGetSigningParams"
    type 're_E' "  Checked the figures  "
    type 'oiLo' "  Lisbon  "
    type 'oiCI' " signer@example.invalid "
    type 'idPW' "signer-pass"
    press "Sign"
S
sign_ok invisible.pdf
[ "$(field reason)" = "Checked the figures" ] || bad "$case: /Reason $(field reason)"
[ "$(field location)" = "Lisbon" ] || bad "$case: /Location $(field location)"
[ "$(field contact)" = "signer@example.invalid" ] || bad "$case: /ContactInfo $(field contact)"
[ "$(pref Reasons/0)" = "Checked the figures" ] || bad "$case: Reasons/0 $(pref Reasons/0)"
[ "$(pref Location)" = "Lisbon" ] || bad "$case: Location $(pref Location)"
[ "$(pref ContactInfo)" = "signer@example.invalid" ] || bad "$case: ContactInfo $(pref ContactInfo)"
[ $failed -eq 0 ] && echo "ok: $case"

# "[None]" commits an empty reason and adds no empty entry to the list.
case="no reason"; failed=0
fresh_profile known || exit 1
set_pref --bool AllowReasonWhenSigning true
cat >answers.script <<'S'
dialog "rtkGetSigningParams"
    snapshot
    select 're_E' "[None]"
    type 'idPW' "signer-pass"
    press "Sign"
S
sign_ok invisible.pdf
[ -z "$(field reason)" ] || bad "$case: /Reason $(field reason)"
pref Reasons | grep -q '(text) *$' && bad "$case: an empty reason was kept: $(pref Reasons)"
[ "$(item oiLo)" = hidden ] || bad "$case: oiLo shown without other information: $(item oiLo)"
[ "$(item re_E)" = hidden ] && bad "$case: re_E hidden"
[ $failed -eq 0 ] && echo "ok: $case"

# Neither reason nor other information: "oi__" is hidden.
case="no details"; failed=0
fresh_profile known || exit 1
printf 'dialog "rtkGetSigningParams"\n    snapshot\n    press cancel\n' >answers.script
sign invisible.pdf Sig1
[ "$(item oi__)" = hidden ] || bad "$case: oi__: $(item oi__)"
[ $failed -eq 0 ] && echo "ok: $case"

# One prescribed reason shows as a static text and goes in unchanged.
case="one prescribed reason"; failed=0
fresh_profile known || exit 1
dlg fixture prescribed.pdf "reasons=Approved by the board" ff=8
cat >answers.script <<'S'
dialog "rtkGetSigningParams"
    snapshot
    type 'idPW' "signer-pass"
    press "Sign"
S
sign_ok prescribed.pdf
# The picture wraps the text into lines.
[ "$(item re_1 | tr -d '| ')" = "enabledApprovedbytheboard" ] || bad "$case: re_1: $(item re_1)"
[ "$(field reason)" = "Approved by the board" ] || bad "$case: /Reason $(field reason)"
[ $failed -eq 0 ] && echo "ok: $case"

# A seed value that requires the lock: "ldcb" ticked and disabled, the field locked with /P 1.
case="required lock"; failed=0
fresh_profile known || exit 1
dlg fixture locked.pdf lockdoc=true ff=128
cat >answers.script <<'S'
dialog "rtkGetSigningParams"
    snapshot
    type 'idPW' "signer-pass"
    press "Sign"
S
sign_ok locked.pdf
has "$(item ldcb)" disabled || bad "$case: ldcb: $(item ldcb)"
has "$(item ldcb)" "✓" || bad "$case: ldcb not ticked: $(item ldcb)"
[ "$(field lock)" = 1 ] || bad "$case: /Lock /P $(field lock)"
[ "$(field fieldmdp)" = 1 ] || bad "$case: no FieldMDP reference"
[ $failed -eq 0 ] && echo "ok: $case"

# A certification's permission from "ch_N"; a seed /MDP fixes it and disables the choice.
while IFS='|' read -r name in choice want disabled; do
  [ -z "$name" ] && continue
  case="certification, $name"; failed=0
  fresh_profile known || exit 1
  printf 'dialog "rtkGetSigningParams"\n    snapshot\n' >answers.script
  [ -n "$choice" ] && printf "    select 'ch_N' \"%s\"\n" "$choice" >>answers.script
  printf "    type 'idPW' \"signer-pass\"\n    press \"Sign\"\n" >>answers.script
  sign "$in" Sig1 --certify 3
  [ $s -eq 0 ] || bad "$case: status $s: $out"
  [ -e out.pdf ] && signed_ok certify="$want"
  [ "$(field docmdp)" = "$want" ] || bad "$case: /DocMDP /P $(field docmdp), not $want"
  has "$(item ch_N)" "$disabled" || bad "$case: ch_N: $(item ch_N)"
  [ $failed -eq 0 ] && echo "ok: $case"
done <<T
no changes|invisible.pdf|No changes allowed|1|enabled
the default|invisible.pdf||2|enabled
annotations|invisible.pdf|Annotations, form fill-in and digital signatures|3|enabled
T
# A certification whose permission the request leaves open (--certify ask): the signing
# dialog's "ch_N" chooses it, and the certification choice dialog is not asked besides (the
# script has no answer for it).
case="certification asked of the handler"; failed=0
fresh_profile known || exit 1
printf 'dialog "rtkGetSigningParams"\n    select '"'"'ch_N'"'"' "No changes allowed"\n' >answers.script
printf "    type 'idPW' \"signer-pass\"\n    press \"Sign\"\n" >>answers.script
sign invisible.pdf Sig1 --certify ask
[ $s -eq 0 ] || bad "$case: status $s: $out"
[ -e out.pdf ] && signed_ok certify=1
[ "$(field docmdp)" = 1 ] || bad "$case: /DocMDP /P $(field docmdp)"
ls pics/*MDP* >/dev/null 2>&1 && bad "$case: the certification choice was asked too"
[ $failed -eq 0 ] && echo "ok: $case"

dlg fixture seeded.pdf mdp=1
case="certification, seed /MDP 1"; failed=0
fresh_profile known || exit 1
printf "dialog \"rtkGetSigningParams\"\n    snapshot\n    type 'idPW' \"signer-pass\"\n    press \"Sign\"\n" >answers.script
sign seeded.pdf Sig1 --certify 2
[ $s -eq 0 ] || bad "$case: status $s: $out"
[ -e out.pdf ] && signed_ok certify=1
[ "$(field docmdp)" = 1 ] || bad "$case: /DocMDP /P $(field docmdp)"
has "$(item ch_N)" disabled || bad "$case: ch_N: $(item ch_N)"
[ $failed -eq 0 ] && echo "ok: $case"

# A required appearance the profile does not have: no dialog, the message names it.
case="missing required appearance"; failed=0
fresh_profile known || exit 1
dlg fixture filtered.pdf rect=72,600,272,650 filter=Missing-Look ff=256
printf 'alert "requires the appearance Missing-Look."\n    press 1\n' >answers.script
sign filtered.pdf Sig1
[ $s -eq 1 ] || bad "$case: status $s: $out"
[ -e out.pdf ] && bad "$case: out.pdf was written"
ls pics/*.svg >/dev/null 2>&1 && bad "$case: a dialog was shown"
has "$out" "never used" && bad "$case: the alert did not come: $out"
[ $failed -eq 0 ] && echo "ok: $case"

# Two IDs: the second chosen, the refresh reloads the list and selects the first entry again;
# the password of the first then signs.
case="refresh with two IDs"; failed=0
fresh_profile known || exit 1
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout second.key -out second.pem -days 30 \
    -subj "/CN=Second Road Signer" -addext "keyUsage=critical,digitalSignature" &&
    openssl pkcs12 -export -legacy -in second.pem -inkey second.key -name "Second Road Signer" \
      -passout pass:signer-pass -out second.p12 &&
    "$tarvix" sign invisible.pdf -o first.pdf --id second.p12 --password-file password
} >second.log 2>&1 || bad "$case: the second ID: $(cat second.log)"
rm -f first.pdf rows.txt
cat >answers.script <<'S'
dialog "rtkGetSigningParams"
    dump 'id_N' "rows.txt"
    select 'id_N' #1
    snapshot
    select 'id_N' "Refresh the ID List"
    snapshot
    type 'idPW' "signer-pass"
    press "Sign"
S
sign invisible.pdf Sig1
[ $s -eq 0 ] || bad "$case: status $s: $out"
first=$(sed -n 1p rows.txt | cut -f2)
second=$(sed -n 2p rows.txt | cut -f2)
[ -n "$first" ] && [ -n "$second" ] && [ "$first" != "$second" ] || bad "$case: the rows: $(cat rows.txt)"
has "$(dlg svg "$(grep -l "$second" pics/*.svg | head -1)" | grep '^id_N ')" "$second" ||
  bad "$case: the second ID was not chosen"
has "$(item id_N last)" "$first" || bad "$case: after the refresh: $(item id_N last)"
[ $failed -eq 0 ] && echo "ok: $case"

# Two signatures in one profile: the newer reason first, each once, no empty entry; the
# location and contact the last run typed.
case="reasons newest first"; failed=0
fresh_profile known || exit 1
set_pref --bool AllowReasonWhenSigning true
set_pref --bool AllowOtherInfoWhenSigning true
for reason in "Older reason" "Newer reason"; do
  cat >answers.script <<S
dialog "rtkGetSigningParams"
    type 're_E' "$reason"
    type 'oiLo' "Porto"
    type 'oiCI' "  "
    type 'idPW' "signer-pass"
    press "Sign"
S
  sign_ok invisible.pdf
done
[ "$(pref Reasons/0)" = "Newer reason" ] || bad "$case: Reasons/0 $(pref Reasons/0)"
[ "$(pref Reasons/1)" = "Older reason" ] || bad "$case: Reasons/1 $(pref Reasons/1)"
pref Reasons | grep -q '(text) *$' && bad "$case: an empty reason was kept: $(pref Reasons)"
[ "$(pref Location)" = "Porto" ] || bad "$case: Location $(pref Location)"
[ -z "$(field contact)" ] || bad "$case: a blank /ContactInfo: $(field contact)"
[ $failed -eq 0 ] && echo "ok: $case"

# User reasons without other information: only the reason's items show in "oi__".
case="reasons without other information"; failed=0
fresh_profile known || exit 1
set_pref --bool AllowReasonWhenSigning true
set_pref --bool AllowOtherInfoWhenSigning false
printf 'dialog "rtkGetSigningParams"\n    snapshot\n    press cancel\n' >answers.script
sign invisible.pdf Sig1
[ "$(item oi__)" = hidden ] && bad "$case: oi__ hidden"
for it in oilt oiLo oict oiCI re_1 re_N; do
  [ "$(item $it)" = hidden ] || bad "$case: $it shown: $(item $it)"
done
[ "$(item re_E)" = hidden ] && bad "$case: re_E hidden"
[ $failed -eq 0 ] && echo "ok: $case"

# A lock the user ticks: the field's /Lock with /P 1 and its FieldMDP reference; left alone,
# the field gets no /Lock.
for tick in yes no; do
  case="lock ticked: $tick"; failed=0
  fresh_profile known || exit 1
  printf 'dialog "rtkGetSigningParams"\n    snapshot\n' >answers.script
  [ $tick = yes ] && printf "    tick 'ldcb'\n" >>answers.script
  printf "    type 'idPW' \"signer-pass\"\n    press \"Sign\"\n" >>answers.script
  sign_ok invisible.pdf
  has "$(item ldcb)" enabled || bad "$case: ldcb: $(item ldcb)"
  if [ $tick = yes ]; then
    [ "$(field lock)" = 1 ] || bad "$case: /Lock /P $(field lock)"
    [ "$(field fieldmdp)" = 1 ] || bad "$case: no FieldMDP reference"
  else
    [ "$(field lock)" = - ] || bad "$case: /Lock /P $(field lock)"
    [ "$(field fieldmdp)" = 0 ] || bad "$case: a FieldMDP reference"
  fi
  [ $failed -eq 0 ] && echo "ok: $case"
done

# A required appearance the profile has: selected, "ap_N" disabled, its index kept.
case="required appearance present"; failed=0
fresh_profile known || exit 1
mkdir -p "$TARVIX_HOME/User/Security"
$PY "$src/tests/e2e/appearance/make-appearances.py" \
  "$TARVIX_HOME/User/Security/appearances.tarvdata" First-Look:Name:0:0 Second-Look:Name:0:0 ||
  bad "$case: the appearance file"
dlg fixture matched.pdf rect=72,600,272,650 filter=Second-Look ff=256
printf "dialog \"rtkGetSigningParams\"\n    snapshot\n    type 'idPW' \"signer-pass\"\n    press \"Sign\"\n" >answers.script
sign_ok matched.pdf
has "$(item ap_N)" disabled || bad "$case: ap_N: $(item ap_N)"
has "$(item ap_N)" Second-Look || bad "$case: ap_N: $(item ap_N)"
[ "$(pref APIndex)" = 1 ] || bad "$case: APIndex $(pref APIndex)"
[ $failed -eq 0 ] && echo "ok: $case"
# The pictures show what the dialog draws: the appearance preview (a form in "ap_p") and the
# ID card, the text card without a template, a page of "DefaultID.pdf" in the templates folder
# with one.
case="the pictures show the preview and the ID card"; failed=0
fresh_profile known || exit 1
cat >answers.script <<'S'
dialog "rtkGetSigningParams"
    snapshot
    type 'idPW' "signer-pass"
    press "Sign"
S
sign_ok visible.pdf
has "$(item ap_p)" "form " || bad "$case: no preview in ap_p: $(item ap_p)"
card=$(item idH1)
for text in "Dialog Road Signer" "Issued by:" "Valid from:" "Valid to:" "Intended use:"; do
  has "$card" "$text" || bad "$case: the text card lacks '$text': $card"
done
has "$card" "form " && bad "$case: a template card without a template: $card"
templates=$TARVIX_HOME/Application/Resources
mkdir -p "$templates/Security" "$templates/IDTemplates"
cp "$src/RizOre/dialogs/signing/Tests/testdata/DefaultID.pdf" "$templates/IDTemplates/"
rm -rf pics && mkdir pics
sign_ok visible.pdf
card=$(item idH1)
has "$card" "form " || bad "$case: no page of DefaultID.pdf in idH1: $card"
has "$card" "Issued by:" && bad "$case: the text card beside the template: $card"
# The page goes onto its port erased with colour 12 first.
drawn=$(dlg drawn "$(ls pics/*.svg | head -1)" idH1 | tr '\n' ';')
case "$drawn" in
  "erased 12;form "*) ;;
  *) bad "$case: idH1 is not erased with colour 12 before the page: $drawn" ;;
esac
has "$(item ap_p)" "form " || bad "$case: no preview in ap_p beside the template: $(item ap_p)"
[ $failed -eq 0 ] && echo "ok: $case"
exit $fail
