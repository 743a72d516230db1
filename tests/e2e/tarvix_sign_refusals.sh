#!/usr/bin/env bash
# tarvix sign refusals, one table: each pins its exit status and message, writes nothing and
# leaves nothing in OUT's folder.  A shared library given to --id under a name that is not a
# module's is never loaded (its constructor would write a marker file); a PKCS#12 password
# file ending in "\r\n" still opens the ID.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Refusal Road Signer"
printf 'not-the-password\n' >wrong
printf 'signer-pass\r\n' >crlf
chmod 600 wrong crlf
$PY -c 'import pikepdf, sys; p = pikepdf.new(); p.add_blank_page(page_size=(612, 792)); p.save(sys.argv[1])' \
  plain.pdf || { echo "FAIL: plain.pdf"; exit 1; }
printf 'just some text, no document\n' >text.pdf
: >empty.pdf
: >empty.p12
mkdir folder.pdf folder.p12 out
printf 'not DER at all\n' >text.p12
# A shared library whose constructor writes the marker; python loading it shows that it does.
printf '#include <stdio.h>\n__attribute__((constructor)) static void mark(void) {\n  FILE* f = fopen(MARKER, "w");\n  if (f) fclose(f);\n}\n' >mark.c
cc -shared -fPIC -DMARKER="\"$work/marker\"" -o libmark.so mark.c || { echo "FAIL: cc"; exit 1; }
$PY -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1])' "$work/libmark.so"
[ -e marker ] || { echo "FAIL: the library's constructor wrote no marker"; exit 1; }
rm -f marker
for name in e.pdf libmark.so.bak libmark.sox libmark.so.1x libmark; do cp libmark.so "$name"; done
ln -s libmark.so link.pdf
ln -s libmark.so link.p12
sha256sum plain.pdf signer.p12 >inputs.sum

# case | status | arguments after IN -o out/out.pdf | message
while IFS='|' read -r name status in args text; do
  [ -z "$name" ] && continue
  failed=0
  # shellcheck disable=SC2086
  out=$("$tarvix" sign "$in" -o out/out.pdf $args 2>&1); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
  [ -e marker ] && bad "$name: the library was loaded" && rm -f marker
  [ $failed -eq 0 ] && echo "ok: $name"
done <<'EOF2'
no password source|2|plain.pdf|--id signer.p12|--id signer.p12 needs its password: --password-file F or --password-env VAR
a library named e.pdf|2|plain.pdf|--id e.pdf --password-file password|the digital ID file e.pdf is neither a digital ID file (.p12, .pfx, .dov) nor a PKCS#11 module (.so): nothing was loaded
a library named .so.bak|2|plain.pdf|--id libmark.so.bak --password-file password|the digital ID file libmark.so.bak is neither
a library named .sox|2|plain.pdf|--id libmark.sox --password-file password|the digital ID file libmark.sox is neither
a library named .so.1x|2|plain.pdf|--id libmark.so.1x --password-file password|the digital ID file libmark.so.1x is neither
a library without a suffix|2|plain.pdf|--id libmark --password-file password|the digital ID file libmark is neither
a library without a password|2|plain.pdf|--id e.pdf|the digital ID file e.pdf is neither
a link to a library|2|plain.pdf|--id link.pdf --password-file password|the digital ID file link.pdf is neither
a .p12 link to a library|2|plain.pdf|--id link.p12 --password-file password|the digital ID file link.p12 is neither
a .p12 that is not DER|1|plain.pdf|--id text.p12 --password-file password|the digital ID file text.p12 is not a PKCS#12 file: it does not begin with a DER SEQUENCE
a .p12 that is empty|1|plain.pdf|--id empty.p12 --password-file password|the digital ID file empty.p12 is not a PKCS#12 file: it is empty
a folder as the ID|3|plain.pdf|--id folder.p12 --password-file password|cannot read the digital ID file folder.p12: Is a directory
format 3 with SHA256|2|plain.pdf|--id signer.p12 --password-file password --format 3 --digest SHA256|--format orvq.pkcs7.sha1 signs SHA1 digests only, not SHA256
format 1 with SHA512|2|plain.pdf|--id signer.p12 --password-file password --format 1 --digest sha512|--format orvq.x509.rsa_sha1 signs SHA1 digests only, not SHA512
format 1 with a time-stamp|2|plain.pdf|--id signer.p12 --password-file password --format 1 --tsa http://127.0.0.1:9/|--format orvq.x509.rsa_sha1 (PKCS#1) cannot carry the time-stamp token of --tsa
not a PDF|1|text.pdf|--id signer.p12 --password-file password|text.pdf is not a PDF: no "%PDF-" header in its first 1024 bytes
an empty file|1|empty.pdf|--id signer.p12 --password-file password|empty.pdf is not a PDF: the file is empty
a directory|3|folder.pdf|--id signer.p12 --password-file password|cannot read folder.pdf: Is a directory
an unknown option|2|plain.pdf|--id signer.p12 --password-file password --nope x|unknown option "--nope" of sign
a wrong password|1|plain.pdf|--id signer.p12 --password-file wrong|the digital ID signer.p12 could not be opened
EOF2

# A module's name is still loaded as one (this library is no PKCS#11 module: refused after).
cp libmark.so libmark.so.1
for module in libmark.so libmark.so.1; do
  failed=0
  out=$("$tarvix" sign plain.pdf -o out/out.pdf --id "$module" --password-file password 2>&1); s=$?
  [ $s -eq 1 ] && has "$out" "the digital ID $module could not be opened" ||
    bad "module $module: status $s: $out"
  [ -e marker ] || bad "module $module: not loaded"
  [ -z "$(ls -A out)" ] || bad "module $module: OUT's folder holds $(ls -A out)"
  rm -f marker
  [ $failed -eq 0 ] && echo "ok: module $module loaded, then refused"
done

# The password file's "\r\n" is not part of the password: the ID opens and signs.
failed=0
out=$("$tarvix" sign plain.pdf -o out/out.pdf --id signer.p12 --password-file crlf 2>&1); s=$?
[ $s -eq 0 ] && [ -f out/out.pdf ] || bad "a password file ending in CRLF: status $s: $out"
[ $failed -eq 0 ] && echo "ok: a password file ending in CRLF"

sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "an input changed"
exit $fail
