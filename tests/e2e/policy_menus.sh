#!/usr/bin/env bash
# The security menu through tarvix open: the built-in favourites listed with the personal icon,
# the password policy applied from the menu after the confirmation, completed in the host's
# Password Security dialog and saved with save; qpdf judges every revision, permission word,
# attachments-only and clear-metadata file, a wrong password fails, tarvix open asks the
# password; the confirmation's ticked box silences it in the next run, the must-save warning
# shows until its box is ticked; a signed document is refused without the confirmation and
# stays byte-identical; the task's items appear with task-init; a script chooses a policy in
# the manager's choosing mode.
set -u
tarvix=$1 src=$2
plain=$src/host/tests/testdata/secure-plain.pdf
personal=$(sha256sum "$src/bundle/Resources/PNGI/2.png" | cut -c1-12)
export TARVIX_HOME=$(mktemp -d)
work=$(mktemp -d)
first_home=$TARVIX_HOME
trap 'rm -rf "$first_home" "$TARVIX_HOME" "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
menu=qvkline:SecPolicySecureTask
apply=qvkline:SecureUITaskApplySecurityPolicy2 # "Password security" after "Certificate security"

# The menu before any document.
printf 'show-menu "%s"\n' "$menu" >"$work/show.txt"
out=$("$tarvix" open --script "$work/show.txt" 2>&1) || bad "show-menu: $out"
grep -q $'^qvkline:SecureUITaskApplySecurityPolicy1\t&1 Certificate security\tenabled=0 marked=0 visible=1 icon=image 24x24 sha256='"$personal" <<<"$out" ||
  bad "first favourite: $out"
grep -q $'^qvkline:SecureUITaskApplySecurityPolicy2\t&2 Password security\t' <<<"$out" || bad "second favourite: $out"
[ "$(sed -n 3p <<<"$out" | cut -f1,2)" = $'Separator\t-' ] || bad "separator: $out"
grep -q $'^qvkline:SecureUITaskChangeSecuritySettings\t.*enabled=0' <<<"$out" || bad "show security without a document"
grep -q $'^qvkline:SecureUITaskLaunchPolicyStudio\t.*enabled=1' <<<"$out" || bad "manager without a document"

# One apply run: revision entry, perms, extra dialog lines; the confirmation answered when
# asked ($confirm), the must-save warning answered (ticked with $tickSave).
run_apply() { # out.pdf entry perms confirm tickSave [extra dialog lines]
  local out=$1 entry=$2 perms=$3 confirm=$4 tickSave=$5 extra=${6:-}
  {
    printf 'menu "%s"\n' "$apply"
    if [ "$confirm" = 1 ]; then printf 'alert "change the security"\n    tick\n    press 1\n'; fi
    printf 'dialog "Password Security"\n    select %s "%s"\n' "'rev_'" "$entry"
    printf "    type 'upw_' \"open-U\"\n    type 'opw_' \"perm-O\"\n    type 'prm_' \"%s\"\n" "$perms"
    [ -n "$extra" ] && printf '%s\n' "$extra"
    printf '    press "OK"\n'
    if [ "$tickSave" != skip ]; then
      printf 'alert "take effect when the document is saved"\n'
      [ "$tickSave" = 1 ] && printf '    tick\n'
      printf '    press 1\n'
    fi
    printf 'save "%s"\n' "$out"
  } >"$work/apply.txt"
  "$tarvix" open "$plain" --script "$work/apply.txt" >"$work/log" 2>&1 || { bad "apply $entry $perms: $(cat "$work/log")"; return 1; }
}

text=$(pdftotext "$plain" -)
# entry, perms, qpdf's R and method, extra
cases=(
  "2|0|R = 2|RC4|"
  "3|4|R = 3|RC4|"
  "4|2052|R = 4|RC4|"
  "4 AES|16|R = 4|AESv2|"
  "5|1320|R = 6|AESv3|"
)
first=1
for c in "${cases[@]}"; do
  IFS='|' read -r entry perms r method extra <<<"$c"
  out="$work/out-${entry// /}.pdf"
  # The first run asks for confirmation (ticked: not again); the warning is ticked the second time.
  save=0; [ $first = 0 ] && save=skip
  [ "$entry" = 3 ] && save=1
  [ $first = 1 ] && confirm=1 || confirm=0
  run_apply "$out" "$entry" "$perms" "$confirm" "$save" || continue
  first=0
  shown=$(qpdf --show-encryption --password=open-U "$out" 2>&1)
  grep -q "^$r$" <<<"$shown" || bad "$entry: revision: $shown"
  [ "$entry" = 2 ] || [ "$entry" = 3 ] || grep -q "stream encryption method: $method" <<<"$shown" || bad "$entry: method: $shown"
  want=$(( (perms & 0xF3C) | 0xFFFFF0C0 )); want=$(( want - 4294967296 ))
  grep -q "^P = $want$" <<<"$shown" || bad "$entry: P: $shown"
  qpdf --check --password=open-U "$out" >/dev/null 2>&1 || bad "$entry: qpdf --check"
  qpdf --requires-password "$out"; [ $? = 0 ] || bad "$entry: no password required"
  qpdf --password=wrong --check "$out" >/dev/null 2>&1 && bad "$entry: a wrong password opened it"
  qpdf --password=perm-O --decrypt "$out" "$work/dec.pdf" || bad "$entry: decrypt with the owner password"
  [ "$(pdftotext "$work/dec.pdf" -)" = "$text" ] || bad "$entry: page text"
done
# Permission words of the dialog: printing (4) only allowed; copying (16) only.
grep -q "print high resolution: not allowed" <<<"$(qpdf --show-encryption --password=open-U "$work/out-2.pdf")" ||
  bad "perms 0 allow printing"
grep -q "extract for any purpose: allowed" <<<"$(qpdf --show-encryption --password=open-U "$work/out-4AES.pdf")" ||
  bad "perms 0x10 refuse copying"

# Attachments only and clear metadata (revision 4 AES).
run_apply "$work/att.pdf" "4 AES" 4 0 skip "    tick 'attc'" &&
  grep -q "stream encryption method: none" <<<"$(qpdf --show-encryption "$work/att.pdf")" || bad "attachments only: streams"
run_apply "$work/meta.pdf" "4 AES" 4 0 skip "    tick 'meta'" &&
  /usr/bin/python3 -c "import pikepdf,sys; p=pikepdf.open(sys.argv[1],password='open-U'); sys.exit(0 if p.encryption.P is not None and p.trailer.Encrypt.get('/EncryptMetadata') == False else 1)" "$work/meta.pdf" ||
  bad "clear metadata"

# tarvix open asks the password of the saved file and opens with it.
printf 'dialog "Password"\n    type %s "open-U"\n    press "OK"\n' "'pswd'" >"$work/pw.txt"
out=$("$tarvix" open "$work/out-5.pdf" --script "$work/pw.txt" 2>&1) || bad "tarvix open with the password: $out"

# A signed document: the refusal without the confirmation, nothing changed.
/usr/bin/python3 - "$plain" "$work/signed.pdf" <<'PY'
import pikepdf, sys
p = pikepdf.open(sys.argv[1])
s = p.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Sig))
f = p.make_indirect(pikepdf.Dictionary(FT=pikepdf.Name.Sig, T='Sig1', V=s, Subtype=pikepdf.Name.Widget,
                                       Rect=[0, 0, 0, 0], P=p.pages[0].obj))
p.pages[0].obj.Annots = pikepdf.Array([f])
p.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array([f]), SigFlags=3)
p.save(sys.argv[2])
PY
cp "$work/signed.pdf" "$work/signed-copy.pdf"
rm -rf "$TARVIX_HOME"/User/Preferences* # the confirmation asks again: only the refusal may come
printf 'menu "%s"\nalert "This document is signed"\n    press 1\n' "$apply" >"$work/signed.txt"
out=$("$tarvix" open "$work/signed.pdf" --script "$work/signed.txt" 2>&1) || bad "signed: $out"
cmp -s "$work/signed.pdf" "$work/signed-copy.pdf" || bad "the signed input changed"

# A password policy created in the manager through the wizard, applied in a second run from
# its numbered item (after "Certificate security"), then saved.
export TARVIX_HOME=$(mktemp -d)
cat >"$work/create.txt" <<'S'
menu "qvkline:SecureUITaskLaunchPolicyStudio"
dialog "CRtkPolicyStudio"
    press 'New_'
    press 2
dialog "New security policy"
    snapshot
    press "Next >"
    type 'name' "Office & Co"
    select 'rev_' "4"
    tick 'upwc'
    type 'prm_' "16"
    press "Next >"
    press "Finish"
S
out=$("$tarvix" open "$plain" --script "$work/create.txt" --snapshots "$work/kinds" 2>&1) ||
  bad "create in the manager: $out"
# The first page: the welcome text, the three kinds with their notes, the server kind disabled
# without a policy server.
kinds=$(grep -l "Choose how the documents are protected." "$work"/kinds/*.svg 2>/dev/null | head -1)
if [ -z "$kinds" ]; then bad "the wizard's first page shows no welcome text"
else
  for label in "Use passwords" "Use public-key certificates" "Use the policy server"; do
    grep -q ">$label<" "$kinds" || bad "the wizard's first page lacks the kind $label"
  done
  grep -o '<g class="item" data-id="&apos;Rmx_&apos;"[^>]*>' "$kinds" | grep -q data-disabled ||
    bad "the server kind is not disabled"
  grep -o '<g class="item" data-id="&apos;PKI_&apos;"[^>]*>' "$kinds" | grep -q data-disabled &&
    bad "the certificate kind is disabled"
fi
out=$("$tarvix" prefs get Security Qvkline SP_Favorites 2>&1)
grep -q "Name (text) Office & Co" <<<"$out" || bad "the new policy is no favourite: $out"
printf 'show-menu "%s"\n' "$menu" >"$work/show2.txt"
out=$("$tarvix" open --script "$work/show2.txt" 2>&1)
grep -q $'^qvkline:SecureUITaskApplySecurityPolicy2\t&2 Office && Co\t' <<<"$out" || bad "the new favourite's item: $out"
cat >"$work/apply2.txt" <<'S'
menu "qvkline:SecureUITaskApplySecurityPolicy2"
alert "change the security"
    press 1
dialog "Password Security"
    type 'upw_' "made-U"
    press "OK"
alert "take effect when the document is saved"
    press 1
S
printf 'save "%s"\n' "$work/made.pdf" >>"$work/apply2.txt"
out=$("$tarvix" open "$plain" --script "$work/apply2.txt" 2>&1) || bad "apply the new policy: $out"
shown=$(qpdf --show-encryption --password=made-U "$work/made.pdf" 2>&1)
grep -q "^R = 4$" <<<"$shown" && grep -q "stream encryption method: RC4" <<<"$shown" &&
  grep -q "^P = -3888$" <<<"$shown" || bad "the new policy's security: $shown"
# A script asks for a policy: the manager in its choosing mode, the chosen policy answered.
printf 'var p = security.chooseSecurityPolicy();\nconsole.println(p === undefined ? "none" : p.name + " " + p.handler);\n' >"$work/choose.js"
printf 'dialog "CRtkPolicyStudio"\n    select %s "Office & Co"\n    press 1\n' "'Pols'" >"$work/choose.txt"
out=$("$tarvix" js "$plain" "$work/choose.js" --script "$work/choose.txt" 2>&1)
[ "$out" = "Office & Co Orvane.Standard" ] || bad "the policy a script chose: $out"
rm -rf "$TARVIX_HOME"

# Saved passwords: the wizard puts them into the lockbox only; applying needs no dialog, and no
# profile file holds the password in any form ("Saved" sorts after "Password security").
export TARVIX_HOME=$(mktemp -d)
sed -e 's/Office & Co/Saved/' -e "s/    type 'prm_' \"16\"/    type 'upw_' \"saved-pw-41\"\n    tick 'save'/" \
  "$work/create.txt" >"$work/create-saved.txt"
out=$("$tarvix" open "$plain" --script "$work/create-saved.txt" 2>&1) || bad "create with a saved password: $out"
cat >"$work/apply3.txt" <<'S'
menu "qvkline:SecureUITaskApplySecurityPolicy3"
alert "change the security"
    press 1
alert "take effect when the document is saved"
    press 1
S
printf 'save "%s"\n' "$work/saved.pdf" >>"$work/apply3.txt"
out=$("$tarvix" open "$plain" --script "$work/apply3.txt" 2>&1) || bad "apply with the saved password: $out"
qpdf --check --password=saved-pw-41 "$work/saved.pdf" >/dev/null 2>&1 || bad "the saved password opens the file"
/usr/bin/python3 - "$TARVIX_HOME" saved-pw-41 <<'PY' || bad "a profile file holds the password"
import os, sys
pw = sys.argv[2]
forms = [pw.encode(), pw.encode('utf-16-be'), pw.encode('utf-16-le'), pw.encode().hex().encode(),
         pw.encode().hex().upper().encode()]
for root, _, files in os.walk(sys.argv[1]):
    for f in files:
        data = open(os.path.join(root, f), 'rb').read()
        if any(x in data for x in forms):
            print("in", os.path.join(root, f)); sys.exit(1)
PY
grep -qa "UserPWId" "$TARVIX_HOME/User/Security/security-policy.tarvdata" || bad "the lockbox id is not in the policy file"
rm -rf "$TARVIX_HOME"

# The task: its items only after task-init; a second raise changes nothing.
printf 'show-menu "task:%s"\n' "$menu" >"$work/task.txt"
out=$("$tarvix" open "$plain" --script "$work/task.txt" 2>&1) && bad "a task before task-init: $out"
printf 'task-init\nshow-menu "task:%s"\ntask-init\nshow-menu "task:%s"\n' "$menu" "$menu" >"$work/task2.txt"
out=$("$tarvix" open "$plain" --script "$work/task2.txt" 2>&1) || bad "task-init: $out"
[ "$(grep -c $'^qvkline:SecureUITaskApplySecurityPolicy1\t.*enabled=1' <<<"$out")" = 2 ] || bad "task items: $out"
[ "$(grep -c '^qvkline:SecureUITaskApplySecurityPolicy' <<<"$out")" = 4 ] || bad "task items doubled: $out"

exit $fail
