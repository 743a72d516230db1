# Sourced by the tarvix sign scripts after `tarvix=$1 src=$2`: a fresh profile and working
# folder (removed on exit, the shell left in the working folder), and the failure helpers.
# bad also sets failed, which a script clears before a case to tell whether that case passed.
PY=/usr/bin/python3
export TARVIX_HOME=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME" "$work"' EXIT
fail=0
failed=0
bad() { echo "FAIL: $*"; fail=1; failed=1; }
has() { [ "${1#*"$2"}" != "$1" ]; }
. "$src/tests/e2e/secret-common.sh"
cd "$work" || exit 1
# A self-signed digital ID named $1 in signer.p12 (password "signer-pass", also in the file
# password), or the end of the script.
self_signed_id() {
  {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout signer.key -out signer.pem -days 30 \
      -subj "/CN=$1" -addext "keyUsage=critical,digitalSignature,nonRepudiation" &&
      openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -name "$1" \
        -passout pass:signer-pass -out signer.p12
  } >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the digital ID"; exit 1; }
  printf 'signer-pass\n' >password
  chmod 600 password
}
# A self-signed digital ID named $1 that can also decrypt, in reader.p12 (its certificate in
# reader.pem), with password $2, also in the file $3; or the end of the script.
reader_id() {
  {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout reader.key -out reader.pem -days 30 \
      -subj "/CN=$1" -addext "keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment" &&
      openssl pkcs12 -export -legacy -in reader.pem -inkey reader.key -name "$1" \
        -passout "pass:$2" -out reader.p12
  } >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the digital ID of $1"; exit 1; }
  printf '%s\n' "$2" >"$3"
  chmod 600 "$3"
}
# A root and a signer it issued, named "$1 Root" and "$1 Signer", both asserting the
# certificate policy $2 when it is given, with the signer's ID and its chain in a legacy PKCS#12
# signer.p12 (password "signer-pass", also in the file password), or the end of the script.
rooted_id() {
  local policy=()
  [ -n "${2:-}" ] && policy=(-addext "certificatePolicies=$2")
  {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
      -subj "/CN=$1 Root" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" "${policy[@]}" &&
      openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
        -subj "/CN=$1 Signer" &&
      printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n' >leaf.ext &&
      { [ -z "${2:-}" ] || printf 'certificatePolicies=%s\n' "$2" >>leaf.ext; } &&
      openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
        -extfile leaf.ext -out signer.pem &&
      openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -certfile root.pem \
        -name "$1 Signer" -passout pass:signer-pass -out signer.p12
  } >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the PKI"; exit 1; }
  printf 'signer-pass\n' >password
  chmod 600 password
}
# A settings file plain.pdf carrying the digital ID "Cora" (cora.p12, password "cora-pass"),
# and settings.pdf, that file certified (form filling allowed) by the self-signed "Settings
# Maker" (signer.p12); or the end of the script.
carried_id_settings() {
  self_signed_id "Settings Maker"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout cora.key -out cora.pem -days 9 -subj /CN=Cora \
    >/dev/null 2>&1 &&
    openssl pkcs12 -export -legacy -in cora.pem -inkey cora.key -passout pass:cora-pass \
      -out cora.p12 || { echo "FAIL: the digital ID to carry"; exit 1; }
  $PY "$src/tests/e2e/settings/make-settings-file.py" cora.p12 plain.pdf ||
    { echo "FAIL: pikepdf made no settings file"; exit 1; }
  "$tarvix" sign plain.pdf -o settings.pdf --id signer.p12 --password-file password --certify 2 \
    >sign.log 2>&1 || { cat sign.log; echo "FAIL: the certification"; exit 1; }
}
# A PDF of one blank page (pikepdf) named $1, or the end of the script.
blank_pdf() {
  $PY -c 'import pikepdf, sys; p = pikepdf.new(); p.add_blank_page(page_size=(612, 792)); p.save(sys.argv[1])' \
    "$1" || { echo "FAIL: $1"; exit 1; }
}
# The scripted answers that make a self-signed digital ID "Cora Sole" at $1 with the password
# $2 through the add-ID wizard of the signing dialog (for `tarvix sign --script`).
wizard_id_script() {
  cat <<EOS
dialog "rtkGetSigningParams"
    press cancel
dialog "#20142"
    tick '_ss_'
    press 'wzNX'
    type 'Name' "Cora Sole"
    type 'Emal' "cora@example.com"
    select 'KeyA' #1
    press 'wzNX'
    type 'path' "$1"
    type 'pwd_' "$2"
    type 'cpet' "$2"
    press 'wzNX'
EOS
}
# The certifier's digital ID "Cora Sole" made by the add-ID wizard of the signing dialog in
# cora.p12 with the password $1, its certificate in cora.pem, or the end of the script.
wizard_certifier_id() {
  cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf
  wizard_id_script "$work/cora.p12" "$1" >make.script
  "$tarvix" sign form.pdf -o made.pdf --script make.script >make.log 2>&1
  [ -s cora.p12 ] || { cat make.log; echo "FAIL: the wizard made no digital ID"; exit 1; }
  openssl pkcs12 -in cora.p12 -legacy -nokeys -passin "pass:$1" -out cora.pem >/dev/null 2>&1 ||
    { echo "FAIL: the certifier's certificate"; exit 1; }
}
# The two time-stamp servers of tss-two.fdf imported through tarvix open (the second not made
# the default), or a failure.
import_two_servers() {
  cp "$src/QvkHandler/engine/Tests/testdata/fdf/tss-two.fdf" servers.fdf
  printf 'dialog "Import Data"\n    press 1\nalert "Make this the default server?"\n    press "No"\nalert "The data was imported."\n    press 1\n' >import.script
  "$tarvix" open servers.fdf --script import.script >import.log 2>&1 || bad "the servers: $(cat import.log)"
}
# The scripted answers that open the settings export console on the server connections; the
# window's own actions follow, then export_console_unprotected.
export_console_servers() {
  printf '%s\n' 'menu "qvkline:SecureUITaskExportSecuritySettings"' 'dialog "CRtkExportSecSettings"' \
    "    press 'dAll'" "    tick 'SerC'" '    press 1' 'window "SecuritySettingsExportConsole"'
}
# The console's Export, without protection.
export_console_unprotected() {
  printf '%s\n' '    tool "Qvkline:ExportDMBNewToolBar" "Qvkline:ExportSettings"' \
    'dialog "CRtkEncryptSecSettings"' "    tick 'none'" '    press 1' \
    'alert "will not be encrypted"' '    press 1'
}
# The scripted answers that save an exported settings file at $1 and certify it with the
# wizard's digital ID of the password $2.
certified_save_script() {
  cat <<EOS
file "save"
    choose "$1"
dialog "rtkGetSigningParams"
    type 'idPW' "$2"
    press "Sign"
alert "were exported"
    press 1
EOS
}
# Starts the loopback server tests/e2e/$1 in mode $2 (its arguments: the mode and the file to
# write its port to) in $work/$2, its process id added to servers; sets port once it listens,
# or ends the script.
loopback_server() {
  mkdir -p "$work/$2"
  (cd "$work/$2" && exec $PY "$src/tests/e2e/$1" "$2" port >server.log 2>&1) &
  servers="${servers:-} $!"
  for _ in $(seq 100); do [ -s "$work/$2/port" ] && break; sleep 0.1; done
  port=$(cat "$work/$2/port" 2>/dev/null) || { echo "FAIL: the $2 server did not start"; exit 1; }
}
# The PKI of tarvix_verify.sh in $work (openssl-signed.py: a root, a signer it issued and the
# documents they sign) with the signer's ID for tarvix sign in signer.p12 (password
# "signer-pass", also in the file password), or the end of the script.
road_signer_id() {
  {
    $PY "$src/tests/e2e/openssl-signed.py" "$src" "$work" &&
      openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key.pem -certfile root.pem \
        -name "Road Signer" -passout pass:signer-pass -out signer.p12
  } >pki.log 2>&1 || { cat pki.log; echo "FAIL: the PKI"; exit 1; }
  printf 'signer-pass\n' >password
  chmod 600 password
}
