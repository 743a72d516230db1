#!/usr/bin/env bash
# tarvix js, black box, one case per line and a fresh profile each: a script printing through
# console.println with the document as `this`, a date in the text form dates are handed over in
# (checked against GNU date), a field of a document signed by tarvix sign validated in the run
# (its signature information: nothing known before, the signer and digest after), also by the
# SecurityHandler object the script hands it,
# an uncaught error of a host member with its code, a script's own error and a syntax error, a
# wrong command line, files that cannot be read or written; IN stays byte-identical, OUT is
# written only when named (and qpdf --check passes it), nothing else appears in the folder.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/js-common.sh"

self_signed_id "Script Reader"
blank_pdf plain.pdf
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >sign.log 2>&1 ||
  { cat sign.log; echo "FAIL: the signed document"; exit 1; }
rm -f signer.key signer.p12 password openssl.log sign.log
mkdir run
ms=$(($(date -u -d "31 December 2023 23:59:59 GMT" +%s) * 1000))

# What the folder holds, byte for byte (a case's script, output and messages go to run/).
state() { find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs sha256sum; }
before=$(state)

# case | document and options | script | status | standard output ("\n" between lines) |
# on standard error
while IFS='|' read -r name args script status expect err_expect; do
  [ -z "$name" ] && continue
  failed=0
  js_case "$name" "$args" "$script" "$status" "$expect" "$err_expect"
  [ -n "$err_expect" ] || [ -z "$err" ] || bad "$name: standard error: $err"
  [ "$(state)" = "$before" ] || bad "$name: the folder changed: $(state)"
  [ $failed = 0 ] && echo "ok: $name"
done <<EOF
prints what console.println prints|plain.pdf run/case.js|console.println("one");\nconsole.println(1 + 1);\n|0|one\n2|
the document is this|plain.pdf run/case.js|console.println(typeof this.getField);\nconsole.println(this.getField("None") === null);\n|0|function\ntrue|
a date in the handed-over text form|plain.pdf run/case.js|console.println(new Date("31 December 2023 23:59:59 GMT").getTime());\n|0|$ms|
a date not of that form|plain.pdf run/case.js|console.println(isNaN(new Date("31 Decembre 2023 23:59:59 GMT")));\n|0|true|
a signed field validated in the run|signed.pdf run/case.js --trust signer.pem|var f = this.getField("Signature1");\nconsole.println(f.name + " " + f.signatureInfo().status);\nconsole.println(typeof f.signatureValidate());\nvar s = f.signatureInfo();\nconsole.println(s.status + " " + s.Name + " " + s.digestMethod);\n|0|Signature1 1\nnumber\n4 Script Reader SHA256|
a signed field validated by the handler object it is given|signed.pdf run/case.js --trust signer.pem|var f = this.getField("Signature1");\nvar v = f.signatureValidate(security.getHandler("Orvane.Qvkline"));\nconsole.println(v + " " + f.signatureInfo().status + " " + f.signatureInfo().Name);\n|0|4 4 Script Reader|
a page's event|plain.pdf run/case.js --event Page:Open|console.println("page");\n|0|page|
an uncaught error of a host member|plain.pdf run/case.js|console.println("before");\nthis.getField();\nconsole.println("after");\n|1|before|uncaught script error 3: cName
a caught error keeps its code|plain.pdf run/case.js|try { this.getField(); } catch (e) { console.println(e.code + " " + e.message); }\n|0|3 cName|
the script's own error|plain.pdf run/case.js|throw new Error("boom");\n|1||uncaught script error: Error: boom
a syntax error|plain.pdf run/case.js|var = ;\n|1||uncaught script error: SyntaxError
no script|plain.pdf||2||js wants a document and a script
an unknown option|plain.pdf run/case.js --frob x||2||unknown option "--frob" of js
an event that is not TYPE:NAME|plain.pdf run/case.js --event Console||2||the event "Console" is not TYPE:NAME
OUT naming the document|plain.pdf run/case.js -o plain.pdf||2||OUT must not be the document itself
a missing document|missing.pdf run/case.js||3||cannot read missing.pdf: No such file or directory
a missing script|plain.pdf run/missing.js||3||cannot read run/missing.js: No such file or directory
a missing certificate|plain.pdf run/case.js --trust missing.pem||3||cannot read the certificate missing.pem
an OUT that cannot be written|plain.pdf run/case.js -o no/such/folder/out.pdf|console.println("ran");\n|3|ran|cannot write no/such/folder/out.pdf
EOF

# -o: the document saved to OUT after the script ran; IN as it was.
failed=0
export TARVIX_HOME=$work/home-out
printf 'console.println("saved");\n' >run/case.js
out=$("$tarvix" js plain.pdf run/case.js -o run/out.pdf 2>run/err)
s=$?
[ "$s" = 0 ] && [ "$out" = saved ] || bad "-o: status $s, output $out: $(cat run/err)"
[ "$(state)" = "$before" ] || bad "-o: IN or the folder changed: $(state)"
qpdf --check run/out.pdf >run/qpdf 2>&1 || bad "-o: qpdf --check: $(cat run/qpdf)"
pages=$($PY -c 'import pikepdf, sys; print(len(pikepdf.open(sys.argv[1]).pages))' run/out.pdf)
[ "$pages" = 1 ] || bad "-o: OUT has $pages pages"
# An uncaught error writes no OUT.
printf 'throw 1;\n' >run/case.js
"$tarvix" js plain.pdf run/case.js -o run/none.pdf >/dev/null 2>&1
[ -e run/none.pdf ] && bad "-o: an OUT written after an uncaught error"
[ $failed = 0 ] && echo "ok: -o saves OUT and leaves IN"

# --help
"$tarvix" js --help | grep -q "usage: tarvix js FILE.pdf SCRIPT.js" || bad "--help"
"$tarvix" --help | grep -q "tarvix js FILE.pdf SCRIPT.js" || bad "tarvix --help names js"
exit $fail
