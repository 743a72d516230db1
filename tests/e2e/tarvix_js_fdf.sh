#!/usr/bin/env bash
# tarvix js --fdf: the FDF object's addContact and addRequest in a batch script, the written FDF
# judged by qpdf --check, pikepdf and openssl (a contact with a 1024-bit certificate carries
# version pair 0x20009/0x20004, the certificate byte for byte and a bundle with it and no signer;
# one with a 2048-bit certificate 0x30009/0x20015 and no bundle), the request's return address
# by e-mail and by URL, the refused parameters with their codes, the methods refused in a page's
# event; IN left as it was, OUT written only after a script without an uncaught error.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/js-common.sh"

blank_pdf doc.pdf
for bits in 1024 2048; do
  openssl req -x509 -newkey rsa:$bits -nodes -keyout c$bits.key -out c$bits.pem -days 30 \
    -subj "/CN=Contact $bits" >openssl.log 2>&1 &&
    openssl x509 -in c$bits.pem -outform DER -out c$bits.der >>openssl.log 2>&1 ||
    { cat openssl.log; echo "FAIL: the certificates"; exit 1; }
done
mkdir run
fdfargs="doc.pdf run/case.js --event Batch:Exec --fdf run/new.fdf --fdf-out run/out.fdf"

# What pikepdf reads of the written FDF's Qvk dictionary, one line.
cat >qvk.py <<'PYEOF'
import pikepdf, sys
root = pikepdf.open(sys.argv[1]).Root
if "/FDF" not in root:
    sys.exit(print("noQvk"))
q = root.FDF.Qvk
out = [str(q.Type), str(int(q.Ff)), hex(int(q.V)), hex(int(q.R))]
if "/Name" in q:
    out.append("Name=" + str(q.Name))
if "/Import" in q:
    e = q.Import[0]
    out += [str(e.Type), "Certs=%d" % len(e.Certs), "CMS" if "/CMS" in e else "noCMS",
            "EMail=" + str(e.EMail)]
    open(sys.argv[1] + ".cert", "wb").write(bytes(e.Certs[0]))
    if "/CMS" in e:
        open(sys.argv[1] + ".p7", "wb").write(bytes(e.CMS))
if "/Request" in q:
    r = q.Request
    out += [str(r.Type), str(r.Subtype)]
    if "/EMail" in r:
        out.append("EMail=" + str(r.EMail))
    if "/F" in r:
        out += [str(r.F.Type), str(r.F.FS), "F=" + str(r.F.F)]
out.append("M" if "/M" in q and "/M" in root else "noM")
print(" ".join(out))
PYEOF

# The written FDF: qpdf finds nothing wrong but the header that is not a PDF's.
qpdf_clean() {
  qpdf --check "$1" >run/qpdf 2>&1
  grep -i "warning\|error" run/qpdf | grep -v "header" | grep -qv "succeeded with warnings" && bad "$2: qpdf --check: $(cat run/qpdf)"
  grep -qi "header" run/qpdf || bad "$2: qpdf does not see the FDF header: $(cat run/qpdf)"
}

# Contacts: the certificate's key size decides the version pair and the bundle.
while IFS='|' read -r bits pair cms; do
  failed=0
  js_case "contact $bits" "$fdfargs" "var c = security.importFromFile(\"Certificate\", \"$work/c$bits.der\");\nconsole.println(fdf.addContact({oEntity: {Certs: [c], EMail: \"ann@example.org\"}}));\n" 0 true ""
  [ -e run/new.fdf ] && bad "contact $bits: IN was made"
  qpdf_clean run/out.fdf "contact $bits"
  got=$($PY qvk.py run/out.fdf 2>&1)
  [ "$got" = "/Qvk 1 $pair /Import Certs=1 $cms EMail=ann@example.org M" ] || bad "contact $bits: $got"
  cmp -s run/out.fdf.cert c$bits.der || bad "contact $bits: Certs is not the certificate's DER"
  if [ "$cms" = CMS ]; then
    p7=$(openssl pkcs7 -inform DER -in run/out.fdf.p7 -print_certs -noout 2>&1)
    has "$p7" "subject=CN = Contact $bits" || bad "contact $bits: the bundle lists: $p7"
    printed=$(openssl pkcs7 -inform DER -in run/out.fdf.p7 -print -noout 2>&1)
    signers=$(printf '%s\n' "$printed" | grep -A1 "signer_info:" | tr -d ' \n')
    [ "$signers" = "signer_info:<EMPTY>" ] || bad "contact $bits: the bundle has a signer: $signers"
  fi
  [ $failed = 0 ] && echo "ok: a contact with a $bits-bit certificate"
done <<EOT
1024|0x20009 0x20004|CMS
2048|0x30009 0x20015|noCMS
EOT

# Requests, and what each method refuses: case | script | status | output | standard error |
# what pikepdf reads of OUT (none: OUT is not written)
while IFS='|' read -r name script status expect err_expect qvk; do
  [ -z "$name" ] && continue
  failed=0
  js_case "$name" "$fdfargs" "$script" "$status" "$expect" "$err_expect"
  if [ "$qvk" = none ]; then
    [ -e run/out.fdf ] && bad "$name: OUT written"
  else
    qpdf_clean run/out.fdf "$name"
    got=$($PY qvk.py run/out.fdf 2>&1)
    [ "$got" = "$qvk" ] || bad "$name: $got"
  fi
  [ $failed = 0 ] && echo "ok: $name"
done <<EOT
a request by e-mail, with the sender|console.println(fdf.addRequest("CMS", "mailto:a@example.org", "Ann"));\n|0|true||/Qvk 1 0x20009 0x20004 Name=Ann /Request /CMS EMail=a@example.org M
a request by URL|fdf.addRequest("CMS", "https://example.org/take?x=1");\n|0|||/Qvk 1 0x20009 0x20004 /Request /CMS /Filespec /URL F=https://example.org/take?x=1 M
a later request replaces the earlier|fdf.addRequest("CMS", "mailto:a@example.org");\nfdf.addRequest("CMS", "http://example.org/take");\n|0|||/Qvk 1 0x20009 0x20004 /Request /CMS /Filespec /URL F=http://example.org/take M
no script call leaves a new empty FDF|console.println("nothing");\n|0|nothing||noQvk
a type in lower case|fdf.addRequest("cms", "mailto:a@example.org");\n|1||uncaught script error 1: cType|none
mailto in capitals|fdf.addRequest("CMS", "MAILTO:a@example.org");\n|1||uncaught script error 1: cReturnAddress|none
an ftp address|fdf.addRequest("CMS", "ftp://x");\n|1||uncaught script error 1: cReturnAddress|none
a file address|fdf.addRequest("CMS", "file:///etc");\n|1||uncaught script error 1: cReturnAddress|none
an http address the host does not take|fdf.addRequest("CMS", "http://");\n|1||uncaught script error 1: cReturnAddress|none
no return address|fdf.addRequest("CMS");\n|1||uncaught script error 3: cReturnAddress|none
a caught refusal keeps its code and writes OUT|try { fdf.addRequest("CMS", "ftp://x"); } catch (e) { console.println(e.code + " " + e.message); }\n|0|1 cReturnAddress||noQvk
an entity that is no object|fdf.addContact({oEntity: 5});\n|1||uncaught script error 5: oEntity|none
an entity nesting in a cycle|var o = {}; o.self = o;\nfdf.addContact({oEntity: o});\n|1||uncaught script error 1: oEntity|none
an error after a change writes nothing|fdf.addRequest("CMS", "mailto:a@example.org");\nthrow new Error("late");\n|1||uncaught script error: Error: late|none
EOT

# In a page's script both methods are refused with 11 and nothing is written.
for call in 'fdf.addRequest("CMS", "mailto:a@example.org");' \
  "fdf.addContact({oEntity: {Certs: [security.importFromFile(\"Certificate\", \"$work/c1024.der\")]}});"; do
  failed=0
  js_case "page event" "doc.pdf run/case.js --event Page:Open --fdf run/new.fdf --fdf-out run/out.fdf" \
    "$call\n" 1 "" "uncaught script error 11"
  [ -e run/out.fdf ] && bad "page event: OUT written for $call"
  [ $failed = 0 ] && echo "ok: refused in a page's event: ${call%%(*}"
done

# An FDF that exists is read, changed and written to OUT; IN stays byte-identical.
failed=0
export TARVIX_HOME=$work/home-existing
printf 'fdf.addRequest("CMS", "mailto:a@example.org", "Ann");\n' >run/case.js
"$tarvix" js doc.pdf run/case.js --fdf run/out.fdf.keep >/dev/null 2>run/err || true
"$tarvix" js doc.pdf run/case.js --fdf run/out.fdf.keep --fdf-out run/in.fdf >/dev/null 2>run/err ||
  bad "existing: the first FDF: $(cat run/err)"
[ -e run/out.fdf.keep ] && bad "existing: --fdf without --fdf-out wrote IN"
sum=$(sha256sum <run/in.fdf)
printf 'console.println(fdf.addContact({oEntity: {Certs: [security.importFromFile("Certificate", "%s")], EMail: "b@example.org"}}));\n' \
  "$work/c2048.der" >run/case.js
out=$("$tarvix" js doc.pdf run/case.js --fdf run/in.fdf --fdf-out run/more.fdf 2>run/err)
[ "$out" = true ] || bad "existing: $out $(cat run/err)"
[ "$(sha256sum <run/in.fdf)" = "$sum" ] || bad "existing: IN changed"
got=$($PY qvk.py run/more.fdf 2>&1)
[ "$got" = "/Qvk 1 0x30009 0x20015 Name=Ann /Import Certs=1 noCMS EMail=b@example.org /Request /CMS EMail=a@example.org M" ] ||
  bad "existing: $got"
[ $failed = 0 ] && echo "ok: an existing FDF read, changed and written to OUT"

# The command line.
failed=0
js_case "fdf-out without fdf" "doc.pdf run/case.js --fdf-out run/out.fdf" "" 2 "" "--fdf-out wants --fdf"
js_case "fdf-out naming IN" "doc.pdf run/case.js --fdf run/x.fdf --fdf-out run/x.fdf" "" 2 "" "OUT.fdf must not be the FDF itself"
printf 'not an FDF\n' >notfdf.fdf
js_case "IN that is no FDF" "doc.pdf run/case.js --fdf notfdf.fdf --fdf-out run/out.fdf" "" 3 "" "cannot read notfdf.fdf"
js_case "OUT that cannot be written" "doc.pdf run/case.js --fdf run/new.fdf --fdf-out no/such/out.fdf" "" 3 "" "cannot write no/such/out.fdf"
"$tarvix" js --help | grep -q -- "--fdf IN.fdf" || bad "--help names --fdf"
"$tarvix" js --help | grep -q -- "--fdf-out OUT.fdf" || bad "--help names --fdf-out"
[ $failed = 0 ] && echo "ok: the command line"
exit $fail
