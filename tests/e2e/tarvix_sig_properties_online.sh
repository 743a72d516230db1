#!/usr/bin/env bash
# The signature properties dialog for signatures that need peers, through tarvix open, each
# validated first in a fresh profile: a signer revoked through `openssl ocsp` (online), whose
# Signer tab and Summary lines say so; and a time-stamped signature, whose Date and Time tab names the
# time, the authority and the policy that `openssl ts -reply -token_in -text` reads from the
# token, and whose certificate button shows the authority's chain.
# Peers on 127.0.0.1, free ports, stopped by process id.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/ocsp-common.sh"
strings=$src/bundle/Resources/strings.txt
form=$src/RizOre/core/Tests/testdata/form.pdf
text() { awk -F'\t' -v n="$1" '$2 == n { print $3 }' "$strings" | sed 's/\\s/ /g'; }
same() { [ "$(cat "$1")" = "$2" ] || bad "$3: \"$(cat "$1")\" is not \"$2\""; }
# Validates Sig1 of the file, then answers the properties with the script's lines.
run() {
  local file=$1 script=$2; shift 2
  export TARVIX_HOME=$(mktemp -d -p "$work")
  { printf 'validate "Sig1"\ndialog "rtkValidateAlert" always\n  press '\''Okay'\''\nproperties "Sig1"\ndialog "rtkMultiPanelDlg"\n'
    cat "$script"; printf '  press 2\n'; } >run.script
  rm -rf snaps summary-*.txt && mkdir snaps
  out=$("$tarvix" open "$file" --script run.script --snapshots snaps "$@" 2>run.err) || bad "$file: tarvix open: $(cat run.err)"
}
# The Summary tab's four status lines, one file each.
summary_dumps="  tab 'Tabs' #0\n"
for r in a b c d; do summary_dumps="$summary_dumps  dump 's2${r}_' \"summary-$r.txt\"\n"; done

# Revoked through the responder.
start_ocsp_pki 2
leaf_id revoked
"$tarvix" sign "$form" -o revoked.pdf --id revoked.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; bad "signing with the revoked ID"; }
printf "  dump 's1Su' \"header.txt\"\n%b  tab 'Tabs' #2\n  dump 's4a_' \"identity.txt\"\n  dump 's4b_' \"path.txt\"\n  dump 's4c_' \"revocation.txt\"\n" "$summary_dumps" >signer.script
run revoked.pdf signer.script --trust pki/ca.pem --online
[ -s responder/requests.log ] || bad "the responder was not asked"
same revocation.txt "$(text IDS_TABBEDSIGPROP_SIGNERID_REV_INVALID)" "revoked: the revocation line"
same identity.txt "$(text IDS_TABBEDSIGPROP_SIGNERID_USER_TRUSTED)" "revoked: the identity"
same header.txt "$(text IDS_SigValIconPropTitleInvalid | sed "s/%sNAME%/Revoked Leaf/")" "revoked: the header"
same path.txt "$(text IDS_TABBEDSIGPROP_SIGNERID_PATH_VALID)" "revoked: the path line"
same summary-a.txt "$(text IDS_SigValModPropSigNoChanges | sed "s/%sDATA%/$(text IDS_Document)/; s/%sSIGTYPE%/$(text IDS_Signature)/")" "revoked: the document's summary line"
same summary-b.txt "$(text IDS_SigValIdPropRevoked)" "revoked: the signer's summary line"
same summary-c.txt "$(text IDS_TABBEDSIGPROP_TIMESTAMP_NOTIMESTAMP)" "revoked: the time's summary line"
same summary-d.txt "" "revoked: a fourth summary line"

# Time-stamped by the RFC 3161 responder.
stamped_signature "Stamped" stamped.pdf "$form"
# The token of the signature's unsigned attributes, as openssl reads it.
PYTHONPATH=$src/tests/support $PY - stamped.pdf token.der <<'PYEOF' || bad "the token"
import pikepdf, sys
from asn1crypto import cms
from der_value import der_element
pdf = pikepdf.open(sys.argv[1])
sig = next(f for f in pdf.Root.AcroForm.Fields if str(f.T) == "Sig1").V
info = cms.ContentInfo.load(der_element(bytes(sig.Contents)), strict=True)
attrs = info["content"]["signer_infos"][0]["unsigned_attrs"]
token = next(a for a in attrs if a["type"].native == "signature_time_stamp_token")["values"][0]
open(sys.argv[2], "wb").write(token.dump())
PYEOF
OPENSSL_CONF=/dev/null openssl ts -reply -in token.der -token_in -text >token.txt 2>/dev/null || bad "openssl ts -reply"
policy=$(sed -n 's/^Policy OID: *//p' token.txt)
tsa_name=$(sed -n 's/^TSA: *//p' token.txt)
printf "  dump 's1Su' \"header.txt\"\n%b  tab 'Tabs' \"%s\"\n  dump 'e5Dt' \"date.txt\"\n  dump 'e5Sg' \"tsa.txt\"\n  dump 's5Pl' \"policy.txt\"\n  dump 's5Su' \"summary.txt\"\n" \
  "$summary_dumps" "$(text IDS_TABBEDSIGPROP_TIMESTAMP_HEADER)" >time.script
run stamped.pdf time.script --trust root.pem --trust tsa/tsa-ca.pem
# The token's time as the tab shows it, in the machine's zone.
stamped_at=$(date -d "$(sed -n 's/^Time stamp: *//p' token.txt)" '+%Y/%m/%d %H:%M:%S %:z')
same date.txt "$stamped_at" "stamped: the time of the token"
[ -n "$policy" ] && grep -qF "$policy" policy.txt || bad "the policy: $(cat policy.txt) is not $policy"
# The authority by its short name, the common name of the token's TSA name.
names=$(printf '%s' "${tsa_name#DirName:}" | $PY -c 'import sys; print(next(p.split("=", 1)[1] for p in sys.stdin.read().strip().split("/") if p.startswith("CN=")))')
[ -n "$names" ] && [ "$(cat tsa.txt)" = "$names" ] || bad "the authority: $(cat tsa.txt) is not $names ($tsa_name)"
[ "$(cat summary.txt)" != "$(text IDS_TABBEDSIGPROP_TIMESTAMP_NOTIMESTAMP)" ] || bad "the tab found no time stamp"
same header.txt "$(text IDS_SigValIconPropTitleValid | sed "s/%sNAME%/Stamped Signer/")" "stamped: the header"
same summary-a.txt "$(text IDS_SigValModPropSigNoChanges | sed "s/%sDATA%/$(text IDS_Document)/; s/%sSIGTYPE%/$(text IDS_Signature)/")" "stamped: the document's summary line"
# Not asked online: the identity is assumed valid.
same summary-b.txt "$(text IDS_SigValIdPropAssumedValid)" "stamped: the signer's summary line"
same summary-c.txt "$(text IDS_TABBEDSIGPROP_TIMESTAMP_VALID)" "stamped: the time's summary line"
# The authority's certificate button opens the viewer on its summary, over the authority's
# chain as the validation built it.
export TARVIX_HOME=$(mktemp -d -p "$work")
printf 'validate "Sig1"\ndialog "rtkValidateAlert"\n  press '\''Okay'\''\nproperties "Sig1"\ndialog "rtkMultiPanelDlg"\n  tab '\''Tabs'\'' "%s"\n  press '\''b5Ct'\''\n  press 2\ndialog "Certificate Viewer"\n  snapshot\n  dump "%s/tsa-viewer.records"\n  press 2\n' \
  "$(text IDS_TABBEDSIGPROP_TIMESTAMP_HEADER)" "$work" >tsa-viewer.script
"$tarvix" open stamped.pdf --script tsa-viewer.script --trust root.pem --trust tsa/tsa-ca.pem \
  --snapshots tsa-snaps >/dev/null 2>run.err || bad "the authority's viewer: $(cat run.err)"
tsa_ca=$(openssl x509 -in tsa/tsa-ca.pem -noout -subject -nameopt multiline | sed -n 's/^ *commonName *= //p')
[ "$(grep '^chain' tsa-viewer.records)" = "$(printf 'chain\t0\t%s\nchain\t1\t%s' "$tsa_ca" "$names")" ] ||
  bad "the authority's viewer: the chain $(grep '^chain' tsa-viewer.records)"
grep -qF "class=\"tab\" data-title=\"$(text IDS_CV_CERT_GENERAL_TAB)\" data-selected=\"1\"" \
  tsa-snaps/*-Certificate_Viewer.svg || bad "the authority's viewer: not opened on its summary"
[ $fail -eq 0 ] && echo "all online signature properties cases passed"
exit $fail
