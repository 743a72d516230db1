#!/usr/bin/env bash
# The signer's issuer downloaded from the caIssuers address of its certificate, served by
# http_peer.py on 127.0.0.1 (stopped by its process id), when the imported validation settings
# let chain building follow such addresses: with --online the trust manager allows it, the
# intermediate is fetched once and the signer is valid; without --online the trust manager
# refuses, nothing is fetched and the refusal note names the address, which fails a run nobody
# answers it in; with the setting off nothing is asked.  The signature carries the signer's
# certificate alone, so only the download makes a chain to the trusted root.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/ocsp-common.sh"

serve_folder
url="http://127.0.0.1:$http/int.cer"
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
    -subj "/CN=Download Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" &&
    openssl req -newkey rsa:2048 -nodes -keyout int.key -out int.csr -subj "/CN=Download CA" &&
    printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n' >int.ext &&
    openssl x509 -req -in int.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
      -extfile int.ext -out int.pem &&
    openssl x509 -in int.pem -outform DER -out served/int.cer &&
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Download Signer" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\nauthorityInfoAccess=caIssuers;URI:%s\n' \
      "$url" >leaf.ext &&
    openssl x509 -req -in signer.csr -CA int.pem -CAkey int.key -CAcreateserial -days 30 \
      -extfile leaf.ext -out signer.pem &&
    openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -name "Download Signer" \
      -passout pass:signer-pass -out signer.p12
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the PKI"; exit 1; }
printf 'signer-pass\n' >password
chmod 600 password
blank_pdf plain.pdf
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >sign.log 2>&1 ||
  { cat sign.log; echo "FAIL: signing"; exit 1; }

# The validation settings that follow caIssuers addresses, as a settings file to import.
mkdir settings
printf '<?xml version="1.0"?>\n<SecuritySettings><SignatureValidation><ChainBuilding><URIFromAKI>1</URIFromAKI></ChainBuilding></SignatureValidation></SecuritySettings>\n' \
  >settings/SecuritySettings.xml
qpdf --empty base.pdf && qpdf base.pdf --add-attachment settings/SecuritySettings.xml \
  --key=SecuritySettings.xml -- follow.pdf || { echo "FAIL: the settings file"; exit 1; }
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
note=$(awk -F'\t' '$2 == "IDS_CERT_TrustManagerFailure" { print $3 }' "$src/bundle/Resources/strings.txt")
note=${note//%URL%/$url}
[ -n "$note" ] || bad "no refusal text in the string table"
asked() { cat served/requests.log 2>/dev/null | grep -c "GET /int.cer "; }

# case | settings (follow or default) | --online or "" | status | verdict | refusal note (yes/no) | fetches after it
while IFS='|' read -r name settings online status verdict refused fetches; do
  [ -z "$name" ] && continue
  failed=0
  home=$(mktemp -d -p "$work")
  if [ "$settings" = follow ]; then
    out=$(TARVIX_HOME=$home "$tarvix" prefs import follow.pdf --script yes.script 2>&1)
    [ "$out" = imported ] || { bad "$name: the import said '$out'"; continue; }
  fi
  out=$(TARVIX_HOME=$home "$tarvix" verify signed.pdf --trust root.pem $online 2>err); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out $(cat err)"
  has "$out" "Signature1: $verdict." || bad "$name: not \"Signature1: $verdict.\": $out"
  if [ "$refused" = yes ]; then
    grep -qxF "tarvix: $note" err || bad "$name: no refusal note \"$note\" in: $(cat err)"
  else
    has "$(cat err)" "$url" && bad "$name: the address was refused: $(cat err)"
  fi
  [ "$(asked)" = "$fetches" ] || bad "$name: $(asked) fetches of the issuer, not $fetches"
  has "$(cat err)" "Sanitizer" || has "$(cat err)" "runtime error" && bad "$name: a sanitizer spoke: $(cat err)"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<'TABLE'
offline, chain building not told to follow addresses|default||1|signer not verified|no|0
offline, the trust manager refuses the address|follow||1|signer not verified|yes|0
online, the trust manager allows the address|follow|--online|0|valid|no|1
TABLE

exit $fail
