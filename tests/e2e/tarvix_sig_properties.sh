#!/usr/bin/env bash
# The default handler's signature properties dialog through tarvix open, each case in a fresh
# profile and validated first: the header sentence and the Signer tab's identity and path lines
# for a trusted root, a directly trusted signer (with its revocation line), an untrusted root,
# a changed byte, a trusted and an untrusted self-signed ID and the user's own ID; the action
# codes (closed, validated again, the signed version, which qpdf checks); the Legal tab asked
# for first; the page and chain the certificate buttons open the viewer on; and the
# modification list against what pikepdf finds between the signed revision and the whole file,
# for changes appended by hand (sigprop-changes.py), once per press; and the validation alert's
# choices.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
strings=$src/bundle/Resources/strings.txt
changes=$src/tests/e2e/sigprop-changes.py
# The text of a string of the bundle's table, with tokens replaced (TOKEN VALUE pairs).
text() {
  $PY - "$strings" "$@" <<'PYEOF'
import sys
for line in open(sys.argv[1], encoding="utf-8"):
    p = line.rstrip("\n").split("\t")
    if len(p) == 3 and p[1] == sys.argv[2]:
        t = p[2].replace("\\s", " ")
        for i in range(3, len(sys.argv) - 1, 2):
            if sys.argv[i]:
                t = t.replace(sys.argv[i], sys.argv[i + 1])
        print(t)
PYEOF
}
form=$src/RizOre/core/Tests/testdata/form.pdf
signing_home=$TARVIX_HOME # where the signer's IDs are listed: the user's own
rooted_id "Props"
cp root.pem props-root.pem
cp signer.pem props-signer.pem
cp signer.p12 rooted.p12
"$tarvix" sign "$form" -o rooted.pdf --id signer.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; bad "signing with the rooted ID"; }
self_signed_id "Props Self"
"$tarvix" sign "$form" -o self.pdf --id signer.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; bad "signing with the self-signed ID"; }
# One byte of the signed content changed.
$PY -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); i = d.index(b"(a note)"); d[i + 1] = ord("b"); open(sys.argv[2], "wb").write(d)' \
  rooted.pdf changed.pdf || bad "the changed copy"

# Runs the script (the validation first, the alert closed) on a file, in a fresh profile
# unless $home names one; $out holds stdout.
run() {
  local file=$1 script=$2; shift 2
  export TARVIX_HOME=${home:-$(mktemp -d -p "$work")}
  { printf 'validate "Sig1"\ndialog "rtkValidateAlert" always\n  press '\''Okay'\''\n'; cat "$script"; } >run.script
  out=$("$tarvix" open "$file" --script run.script --snapshots "$work/snaps" "$@" 2>run.err)
  status=$?
}
same() { [ "$(cat "$1")" = "$2" ] || bad "$3: \"$(cat "$1")\" is not \"$2\""; }

cat >header.script <<'SEOF'
properties "Sig1"
dialog "rtkMultiPanelDlg"
  dump 's1Su' "header.txt"
  tab 'Tabs' #2
  dump 's4a_' "identity.txt"
  dump 's4b_' "path.txt"
  dump 's4c_' "revocation.txt"
  press 2
SEOF
# case | file | trusted certificate | header title | signer | identity text | path text |
# profile ("own": the one the signer's IDs were added to) | revocation text (when checked)
while IFS='|' read -r name file trust title signer identity path profile revocation; do
  [ -z "$name" ] && continue
  failed=0
  home=
  [ "$profile" = own ] && home=$signing_home
  args=()
  [ -n "$trust" ] && args=(--trust "$trust")
  rm -f header.txt identity.txt path.txt
  run "$file" header.script "${args[@]}"
  [ $status -eq 0 ] || { cat run.err; bad "$name: status $status"; continue; }
  same header.txt "$(text "$title" "%sNAME%" "$signer")" "$name: header"
  same identity.txt "$(text "$identity" "%sDATA%" "$(text IDS_Document)")" "$name: identity"
  same path.txt "$(text "$path")" "$name: path"
  [ -z "$revocation" ] || same revocation.txt "$(text "$revocation")" "$name: revocation"
  has "$out" "Sig1: action 0" || bad "$name: closing answers action 0: $out"
done <<'CEOF'
trusted root|rooted.pdf|props-root.pem|IDS_SigValIconPropTitleValid|Props Signer|IDS_TABBEDSIGPROP_SIGNERID_USER_TRUSTED|IDS_TABBEDSIGPROP_SIGNERID_PATH_VALID
directly trusted signer|rooted.pdf|props-signer.pem|IDS_SigValIconPropTitleValid|Props Signer|IDS_TABBEDSIGPROP_SIGNERID_USER_TRUSTED_DIRECT|IDS_TABBEDSIGPROP_SIGNERID_PATH_VALID||IDS_TABBEDSIGPROP_SIGNERID_REV_DIR_TRUST
untrusted root|rooted.pdf||IDS_SigValIconPropTitleUnknown|Props Signer|IDS_TABBEDSIGPROP_SIGNERID_USER_UNTRUSTED|IDS_TABBEDSIGPROP_SIGNERID_PATH_VALID
one byte changed|changed.pdf|props-root.pem|IDS_SigValIconPropTitleInvalid|Props Signer|IDS_TABBEDSIGPROP_SIGNERID_USER_TRUSTED|IDS_TABBEDSIGPROP_SIGNERID_PATH_VALID
trusted self-signed|self.pdf|signer.pem|IDS_SigValIconPropTitleValid|Props Self|IDS_TABBEDSIGPROP_SIGNERID_USER_TRUSTED_SS|IDS_TABBEDSIGPROP_SIGNERID_PATH_SINGLE_LEVEL
untrusted self-signed|self.pdf||IDS_SigValIconPropTitleUnknown|Props Self|IDS_TABBEDSIGPROP_SIGNERID_UNTRUSTED_SS|IDS_TABBEDSIGPROP_SIGNERID_PATH_SINGLE_LEVEL
the user's own ID|self.pdf|signer.pem|IDS_SigValIconPropTitleValid|Props Self|IDS_SigValIdPropIsSelf|IDS_TABBEDSIGPROP_SIGNERID_PATH_SINGLE_LEVEL|own
CEOF
home=

# The warning row, with "QvkHandler:ShowSignerWarnings" set in the handler's preferences: an
# untrusted signer gets the contact text; without the preference the row stays hidden.
printf 'properties "Sig1"\ndialog "rtkMultiPanelDlg"\n  tab '\''Tabs'\'' #2\n  dump "%s/warn.records"\n  press 2\n' "$work" >warn.script
for shown in true false; do
  failed=0
  home=$(mktemp -d -p "$work")
  TARVIX_HOME=$home "$tarvix" prefs set --bool Security QvkHandler ShowSignerWarnings $shown \
    >/dev/null || bad "warnings $shown: the preference"
  rm -f warn.records
  run rooted.pdf warn.script
  [ $status -eq 0 ] || { cat run.err; bad "warnings $shown: status $status"; continue; }
  if [ $shown = true ]; then
    grep -q "^item	s4E1	$(text IDS_TABBEDSIGPROP_SIGNERID_CONTACT_INFO)$" warn.records ||
      bad "warnings shown: the row: $(grep s4E1 warn.records)"
  else
    grep -q "^item	s4E1	" warn.records && bad "warnings hidden: the row: $(grep s4E1 warn.records)"
  fi
done
home=

# The header names the signer by the short display name: the common name with the e-mail
# address, not the long one that adds the organisation.
failed=0
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout named.key -out named.pem -days 30 \
    -subj "/CN=Props Named/O=Props Org/emailAddress=named@example.org" \
    -addext "keyUsage=critical,digitalSignature,nonRepudiation" &&
    openssl pkcs12 -export -legacy -in named.pem -inkey named.key -name "Props Named" \
      -passout pass:signer-pass -out named.p12
} >openssl.log 2>&1 || { cat openssl.log; bad "the named ID"; }
"$tarvix" sign "$form" -o named.pdf --id named.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; bad "signing with the named ID"; }
rm -f header.txt
run named.pdf header.script --trust named.pem
[ $status -eq 0 ] || { cat run.err; bad "named signer: status $status"; }
same header.txt "$(text IDS_SigValIconPropTitleValid %sNAME% "Props Named <named@example.org>")" \
  "named signer: header"

# Certifications at each level by an untrusted author: the certification's header, the
# author's identity, the level's permissions, and no changes.
for level in 1 2 3; do
  failed=0
  "$tarvix" sign "$form" -o "cert$level.pdf" --id rooted.p12 --password-file password \
    --field Sig1 --certify $level >sign.log 2>&1 || { cat sign.log; bad "certifying at $level"; continue; }
  printf 'properties "Sig1"\ndialog "rtkMultiPanelDlg"\n  dump '\''s1Su'\'' "header.txt"\n  tab '\''Tabs'\'' #1\n  dump '\''s3MP'\'' "mdp.txt"\n  dump '\''l3De'\'' "list.txt"\n  tab '\''Tabs'\'' #2\n  dump '\''s4a_'\'' "identity.txt"\n  press 2\n' >cert.script
  run "cert$level.pdf" cert.script
  [ $status -eq 0 ] || { cat run.err; bad "certified at $level: status $status"; continue; }
  same header.txt "$(text IDS_SigValIconPropTitleAuthUnknown %sNAME% "Props Signer" %sDATA% "$(text IDS_Document)")" "P $level: header"
  same identity.txt "$(text IDS_TABBEDSIGPROP_SIGNERID_AUTHOR_UNTRUSTED %sDATA% "$(text IDS_Document)" %sSIGTYPE% "$(text IDS_Certification)")" "P $level: identity"
  mdp=$(case $level in 1) echo IDS_MDP_ALLOWNONE;; 2) echo IDS_MDP_ALLOWNATURAL;; 3) echo IDS_MDP_ALLOWCOMMENTS;; esac)
  same mdp.txt "$(text $mdp)" "P $level: permissions"
  same list.txt "$(printf '0\t%s' "$(text IDS_TABBEDSIGPROP_MDP_NOCHANGES)")" "P $level: the list"
done

# Item 1 validates again (and the properties show once more), "b3Rv" asks for the signed
# version, which opens in a window of its own.
printf 'properties "Sig1"\ndialog "rtkMultiPanelDlg"\n  press 1\ndialog "rtkMultiPanelDlg"\n  press 2\n' >again.script
run rooted.pdf again.script --trust props-root.pem
[ $status -eq 0 ] || { cat run.err; bad "validate again: status $status"; }
has "$out" "Sig1: action 1: validated again" || bad "validate again: $out"
# A validation asked for that fails (the host's entry raises): reported, not taken for done.
printf 'properties "Sig1"\ndialog "rtkMultiPanelDlg"\n  press 1\n' >failing.script
run rooted.pdf failing.script --trust props-root.pem --fail TelvorHFT:49
[ $status -eq 1 ] || bad "validate again, failing: status $status: $out $(cat run.err)"
has "$out" "Sig1: action 0: validating again failed" || bad "validate again, failing: $out"
has "$out" "validated again" && bad "validate again, failing: taken for done: $out"
has "$(cat run.err)" "the signature Sig1 was not validated again: the validation failed" ||
  bad "validate again, failing: $(cat run.err)"
printf 'properties "Sig1"\ndialog "rtkMultiPanelDlg"\n  tab '\''Tabs'\'' #1\n  press '\''b3Rv'\''\n' >version.script
run self.pdf version.script --trust signer.pem
[ $status -eq 0 ] || { cat run.err; bad "signed version: status $status"; }
has "$out" "Sig1: action 3: opened revision 2 of 2 in a new window (" || bad "signed version: $out"
revision=$(printf '%s\n' "$out" | sed -n 's/.*in a new window (\(.*\))$/\1/p')
[ -f "$revision" ] && qpdf --check "$revision" >/dev/null || bad "the signed version $revision"
# The signed version is the file up to the end of the signature's byte range.
end=$($PY "$changes" signed-end self.pdf Sig1)
cmp -s "$revision" <(head -c "$end" self.pdf) || bad "the signed version is not the signed revision"
# The Legal tab first: its notice is shown without choosing a tab.
printf 'properties "Sig1" legal\ndialog "rtkMultiPanelDlg"\n  dump '\''s6Di'\'' "legal.txt"\n  press 2\n' >legal.script
run self.pdf legal.script
[ $status -eq 0 ] || { cat run.err; bad "legal: status $status"; }
grep -qF "$(text IDS_TABBEDSIGPROP_LEGAL_DOCUMENT)" legal.txt || bad "legal: $(cat legal.txt)"
# The certificate buttons open the viewer over the signer's chain as the validation built it
# (the trusted root, then the signer): the Legal tab's on the viewer's legal page, the
# Summary and Signer tabs' on its summary.
# case | tab | button | the viewer's page
while IFS='|' read -r name tab button page; do
  failed=0
  export TARVIX_HOME=$(mktemp -d -p "$work")
  rm -rf "$work/viewer" viewer.records
  printf 'validate "Sig1"\ndialog "rtkValidateAlert"\n  press '\''Okay'\''\nproperties "Sig1"\ndialog "rtkMultiPanelDlg"\n  tab '\''Tabs'\'' #%s\n  press '\''%s'\''\n  press 2\ndialog "Certificate Viewer"\n  snapshot\n  dump "%s/viewer.records"\n  press 2\n' \
    "$tab" "$button" "$work" >viewer.script
  out=$("$tarvix" open rooted.pdf --script viewer.script --trust props-root.pem \
    --snapshots "$work/viewer" 2>run.err) || { cat run.err; bad "$name: status $?"; continue; }
  [ "$(grep '^chain' viewer.records)" = "$(printf 'chain\t0\tProps Root\nchain\t1\tProps Signer')" ] ||
    bad "$name: the chain $(grep '^chain' viewer.records)"
  grep -qF "class=\"tab\" data-title=\"$(text "$page")\" data-selected=\"1\"" \
    "$work"/viewer/*-Certificate_Viewer.svg || bad "$name: not opened on $page"
done <<'CEOF'
legal notice|4|b6Lg|IDS_CV_CERT_LEGAL_TAB
summary|0|b2Ct|IDS_CV_CERT_GENERAL_TAB
signer|2|b4Ct|IDS_CV_CERT_GENERAL_TAB
CEOF

# The validation alert: its button is the choice, "Butt" brings the properties and "LegB" the
# viewer.
for button in Okay Butt LegB; do
  export TARVIX_HOME=$(mktemp -d -p "$work")
  printf 'validate "Sig1"\ndialog "rtkValidateAlert"\n  dump '\''Note'\'' "note.txt"\n  press '\''%s'\''\n' "$button" >alert.script
  [ "$button" = Butt ] && printf 'dialog "rtkMultiPanelDlg"\n  press 2\n' >>alert.script
  # "Signer Certificate..." opens the certificate viewer on the signer.
  [ "$button" = LegB ] && printf 'dialog "Certificate Viewer"\n  press 2\n' >>alert.script
  out=$("$tarvix" open self.pdf --script alert.script --trust signer.pem 2>run.err); status=$?
  [ $status -eq 0 ] || { cat run.err; bad "alert $button: status $status"; }
  want=$(case $button in Okay) echo 0;; Butt) echo 1;; LegB) echo 2;; esac)
  has "$out" "Sig1: choice $want" || bad "alert $button: $out"
  grep -qF "Props Self" note.txt || bad "alert $button: the note $(cat note.txt)"
done

# The modification list, computed on "b3Cl", against pikepdf's comparison.
cat >list.script <<'SEOF'
properties "Sig1"
dialog "rtkMultiPanelDlg"
  tab 'Tabs' #1
  press 'b3Cl'
  dump 'l3De' "list.txt"
  press 'b3Cl'
  dump 'l3De' "list-again.txt"
  press 2
SEOF
for kind in fill annot page attach openaction damaged; do
  failed=0
  $PY "$changes" change self.pdf "$kind.pdf" "$kind" || { bad "$kind: the change"; continue; }
  if [ "$kind" != damaged ]; then
    qpdf --check "$kind.pdf" >/dev/null || bad "$kind: qpdf --check"
    $PY "$changes" expect "$kind.pdf" Sig1 "$strings" >want.txt || bad "$kind: pikepdf"
  else
    printf '0\t%s\n' "$(text IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN)" >want.txt
  fi
  rm -f list.txt list-again.txt
  run "$kind.pdf" list.script --trust signer.pem
  [ $status -eq 0 ] || { cat run.err; bad "$kind: status $status"; continue; }
  diff want.txt list.txt >/dev/null || bad "$kind: the list $(cat list.txt) is not $(cat want.txt)"
  cmp -s list.txt list-again.txt || bad "$kind: a second press shows other rows"
done
ls "$work"/snaps/*.svg >/dev/null 2>&1 || bad "no pictures of the dialog"
[ $fail -eq 0 ] && echo "all signature properties cases passed"
exit $fail
