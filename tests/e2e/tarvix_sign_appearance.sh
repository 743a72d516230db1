#!/usr/bin/env bash
# tarvix sign --rect PAGE:X1,Y1,X2,Y2 --appearance N over the saved appearances of the profile
# (kinds None, Name and Icon, logo on and off, one right to left; the file written by pikepdf
# before the first run and read by every run): wide, tall and square widgets, a page turned by
# 90 degrees, a signer with a Hebrew name.  Each signed file passes qpdf --check; its page,
# rendered by pdftoppm -r 72, matches the picture cairo drew from the layout table
# (appearance/make-expected.py) within 1% of its pixels; after qpdf flattens the annotations,
# pdftotext shows the name, reason and date items in order with their labels.  A number past
# the saved appearances is refused with nothing written.  A form whose default appearance
# names Courier gets its text shown in Courier (the fonts pikepdf finds in the appearance).
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
here=$src/tests/e2e/appearance
compare=$src/RizOre/core/Tests/testdata/appearance/compare.py

# The PKI: a root, and two signers it issued, each with its ID in a legacy PKCS#12.
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
    -subj "/CN=Appearance Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n' >leaf.ext &&
    for who in latin rtl; do
      cn="Alice Signer"
      [ $who = rtl ] && cn=$(printf '\327\223\327\240\327\224 \327\233\327\224\327\237')
      openssl req -utf8 -newkey rsa:2048 -nodes -keyout $who.key -out $who.csr -subj "/CN=$cn" &&
        openssl x509 -req -in $who.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
          -extfile leaf.ext -out $who.pem &&
        openssl pkcs12 -export -legacy -in $who.pem -inkey $who.key -certfile root.pem \
          -name "$who signer" -passout pass:appearance-pass -out $who.p12 || exit 1
    done
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the PKI"; exit 1; }
export SIGN_PASSWORD=appearance-pass
rtl_name=$(printf '\327\223\327\240\327\224')  # its first word, as pdftotext may give it
rtl_seen=$(printf '\327\224\327\240\327\223')  # the same word in visual order

# The profile's saved appearances, in the order of appearances.txt.
mkdir -p "$TARVIX_HOME/User/Security"
specs=()
names=()
while read -r name kind logo dir; do
  case $name in '#'* | '') continue ;; esac
  specs+=("$name:$kind:$logo:$dir")
  names+=("$name")
done <"$here/appearances.txt"
$PY "$here/make-appearances.py" "$TARVIX_HOME/User/Security/appearances.tarvdata" "${specs[@]}" ||
  { echo "FAIL: the appearance file"; exit 1; }
index_of() {
  local i
  for i in "${!names[@]}"; do [ "${names[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

# name | page | rotate | rect | appearance | signer
while read -r name pw ph rotate x1 y1 x2 y2 appearance signer; do
  case $name in '#'* | '') continue ;; esac
  failed=0
  rm -f in.pdf out.pdf flat.pdf page-1.ppm
  $PY -c 'import pikepdf, sys
p = pikepdf.new()
p.add_blank_page(page_size=(float(sys.argv[2]), float(sys.argv[3])))
if sys.argv[4] != "0": p.pages[0].Rotate = int(sys.argv[4])
p.save(sys.argv[1])' in.pdf "$pw" "$ph" "$rotate" || { bad "$name: in.pdf"; continue; }
  n=$(index_of "$appearance")
  out=$("$tarvix" sign in.pdf -o out.pdf --id "$signer.p12" --password-env SIGN_PASSWORD \
    --rect "1:$x1,$y1,$x2,$y2" --appearance "$n" --reason Testing 2>&1)
  s=$?
  if [ $s -ne 0 ]; then bad "$name: status $s: $out"; continue; fi
  qpdf --check out.pdf >qpdf.log 2>&1 || bad "$name: qpdf --check: $(tail -3 qpdf.log)"
  pdftoppm -r 72 out.pdf page || bad "$name: pdftoppm"
  share=$($PY "$compare" "$here/$name.png" page-1.ppm 2>&1)
  $PY -c 'import sys; sys.exit(0 if float(sys.argv[1]) < 0.01 else 1)' "$share" 2>/dev/null ||
    bad "$name: $share of the pixels differ from $name.png"
  qpdf --flatten-annotations=all out.pdf flat.pdf >/dev/null 2>&1
  [ $? -eq 0 ] || [ $? -eq 3 ] || bad "$name: qpdf --flatten-annotations"
  text=$(pdftotext -layout flat.pdf - 2>&1)
  # The items in order, each after its label; the signer's name after "Name:".
  rest=$text
  for label in "Name:" "Reason: Testing" "Date: "; do
    if has "$rest" "$label"; then rest=${rest#*"$label"}; else bad "$name: no \"$label\" in order: $text"; fi
  done
  if [ "$signer" = latin ]; then
    has "$text" "Name: Alice Signer" || bad "$name: the name item: $text"
  else
    has "$text" "$rtl_name" || has "$text" "$rtl_seen" || bad "$name: the Hebrew name: $text"
  fi
  [ $failed -eq 0 ] && echo "ok: $name"
done <"$here/layouts.txt"

# A form whose default appearance names Courier: the new field's text is shown in Courier only.
failed=0
rm -f in.pdf out.pdf
$PY -c 'import pikepdf, sys
p = pikepdf.new()
p.add_blank_page(page_size=(300, 200))
cour = p.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                          BaseFont=pikepdf.Name.Courier))
p.Root.AcroForm = p.make_indirect(pikepdf.Dictionary(Fields=pikepdf.Array(),
    DA=pikepdf.String("/Cour 9 Tf 0 g"),
    DR=pikepdf.Dictionary(Font=pikepdf.Dictionary(Cour=cour))))
p.save(sys.argv[1])' in.pdf || bad "courier: in.pdf"
out=$("$tarvix" sign in.pdf -o out.pdf --id latin.p12 --password-env SIGN_PASSWORD \
  --rect 1:20,20,280,120 --appearance "$(index_of "${names[0]}")" --reason Testing 2>&1) ||
  bad "courier: $out"
fonts=$($PY "$here/fonts-of-ap.py" out.pdf 2>&1)
[ "$fonts" = Courier ] || bad "courier: the appearance's text is shown in: $fonts"
qpdf --check out.pdf >qpdf.log 2>&1 || bad "courier: qpdf --check: $(tail -3 qpdf.log)"
[ $failed -eq 0 ] && echo "ok: the form's default appearance names Courier"

# Past the saved appearances: refused, nothing written.
rm -f out.pdf
out=$("$tarvix" sign in.pdf -o out.pdf --id latin.p12 --password-env SIGN_PASSWORD \
  --rect 1:10,10,100,40 --appearance ${#names[@]} 2>&1)
s=$?
failed=0
[ $s -eq 1 ] || bad "appearance ${#names[@]}: status $s: $out"
has "$out" "no saved appearance ${#names[@]}" || bad "appearance ${#names[@]}: $out"
[ -e out.pdf ] && bad "appearance ${#names[@]}: out.pdf written"
[ $failed -eq 0 ] && echo "ok: an appearance past the saved ones"

# The handler's script object lists the saved appearances the signatures above used, by
# name in the file's order.
failed=0
mkdir -p run
printf '%s\n' "var h = security.getHandler('Orvane.Qvkline');" \
  "console.println(h.appearances.length);" "console.println(h.appearances.join('|'));" >run/list.js
out=$("$tarvix" js in.pdf run/list.js 2>run/err)
s=$?
[ $s -eq 0 ] || bad "the handler's appearances: status $s: $(cat run/err)"
want=$(printf '%s\n%s' "${#names[@]}" "$(IFS='|'; echo "${names[*]}")")
[ "$out" = "$want" ] || bad "the handler's appearances: \"$out\", not \"$want\""
[ $failed -eq 0 ] && echo "ok: the handler's script object lists the saved appearances"
exit $fail
