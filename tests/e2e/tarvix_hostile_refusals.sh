#!/usr/bin/env bash
# tarvix refusals of hostile inputs, one table: each case pins its exit status and its message,
# which names the file and the cause, and no sanitizer speaks.  Arrays nested 100,000 deep in
# every command that opens a document, a file that is no FDF, and a certificate of 50 MB in
# every place a certificate or a digital-ID file is read (refused for its size, the limit named,
# before it is read:
# the run's peak memory stays under 250 MB, the sanitizer's own included).  Object streams
# inside object streams (made by objstm-cycles.py), PKCS#12 files that ask for 10^9 password
# iterations in their MAC or their key (made by p12-iterations.py from a file openssl wrote)
# for sign and keychain add, security stores whose CRL is a Flate bomb (made by dss-bomb.py:
# verify leaves it, named with its size or its cause), settings files the parser refuses, that are empty, missing, set
# nothing or are larger than the cap (attached with qpdf; the reason is told), --chain and
# --trust files that hold no certificate, and revocation servers (quiet-server.py on loopback,
# stopped by their process ids) that never answer an OCSP request, a CRL download by HTTP or
# an LDAP search, or answer LDAP with 4 KiB of bytes that are no LDAP; a profile without
# space during prefs import (a 64 KiB tmpfs, skipped when it cannot be mounted), and one whose
# files cannot grow (ulimit -f) where the lockbox or the preferences must grow.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

self_signed_id "Hostile Signer"
blank_pdf plain.pdf
$PY "$src/tests/e2e/objstm-cycles.py" . || bad "objstm-cycles.py"
$PY "$src/tests/e2e/p12-iterations.py" signer.p12 mac.p12 1000000000 mac &&
  $PY "$src/tests/e2e/p12-iterations.py" signer.p12 key.p12 1000000000 key signer-pass ||
  bad "p12-iterations.py"
printf 'no certificate here\n' >none.pem
# A document whose catalog holds arrays nested 100,000 deep, a file that is no FDF, a script,
# and a PEM "certificate" of 50 MB (made here: refused for its size before it is read).
$PY - <<'PY' || bad "the fixtures made here"
deep = b"[" * 100000 + b"]" * 100000
objects = [b"<< /Type /Catalog /Pages 2 0 R /Deep " + deep + b" >>",
           b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"]
pdf, offsets = b"%PDF-1.7\n", []
for n, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % n + body + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 4\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
open("nested.pdf", "wb").write(pdf)
line = b"A" * 64 + b"\n"
with open("big.pem", "wb") as f:
    f.write(b"-----BEGIN CERTIFICATE-----\n")
    f.write(line * (50_000_000 // len(line)))
    f.write(b"-----END CERTIFICATE-----\n")
# A digital-ID file of 50 MB: one DER SEQUENCE of zeros, as a PKCS#12 file begins.
with open("big.p12", "wb") as f:
    f.write(b"\x30\x84" + (50_000_000 - 6).to_bytes(4, "big"))
    f.truncate(50_000_000)
PY
printf '%%PDF-1.4\nno FDF here\n' >text.fdf
# A signed document whose security store holds, as its CRL, a FlateDecode stream of zeros that
# inflates to 512 MiB (in 0.5 MiB), and one of 2 GiB, past what the host decodes of a stream.
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >sign.log 2>&1 ||
  bad "signing plain.pdf: $(cat sign.log)"
for size in 512 2048; do
  $PY "$src/tests/e2e/dss-bomb.py" signed.pdf bomb-$size.pdf $((size << 20)) || bad "dss-bomb.py $size"
done
printf 'console.println("ran");\n' >run.js
# attach NAME XML: NAME.pdf carrying XML as "SecuritySettings.xml".
qpdf --empty base.pdf || bad "qpdf --empty"
attach() {
  mkdir -p "a-$1" && printf '%s' "$2" >"a-$1/SecuritySettings.xml"
  qpdf base.pdf --add-attachment "a-$1/SecuritySettings.xml" --key=SecuritySettings.xml -- "$1.pdf" ||
    bad "$1: qpdf --add-attachment"
}
attach cut '<?xml version="1.0"?><SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer>'
attach doctype '<?xml version="1.0"?><!DOCTYPE SecuritySettings [<!ENTITY one "1">]><SecuritySettings/>'
attach deep "$($PY -c 'print("<SecuritySettings>" + "<OrvaneAutoUpdate>" * 100)')"
attach empty ''
attach unknown '<?xml version="1.0"?><SecuritySettings><Unknown><A>1</A></Unknown></SecuritySettings>'
attach utf8 "$(printf '<SecuritySettings><OrvaneAutoUpdate><AltURL>\xc3\x28</AltURL></OrvaneAutoUpdate></SecuritySettings>')"
# A settings file of 20 MB (well-formed, one trusted identity padded with blanks), written
# here: past the one cap of a file read whole.
mkdir -p a-huge && $PY - <<'PY' || bad "the large settings file"
with open("a-huge/SecuritySettings.xml", "w") as f:
    f.write('<?xml version="1.0"?><SecuritySettings><TrustedIdentities>' + " " * 20_000_000 +
            '</TrustedIdentities></SecuritySettings>')
PY
qpdf base.pdf --add-attachment a-huge/SecuritySettings.xml --key=SecuritySettings.xml -- huge.pdf ||
  bad "huge: qpdf --add-attachment"
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
mkdir out
settings='tarvix: the settings file "SecuritySettings.xml" cannot be read:'
limit="its password iteration count is above the limit of 1000000."

# A digital-ID file is refused inside the plug-in, once the bundle is loaded: sign's bound is
# the peak of a signing refused for a small file, and less than the large file's size more.
/usr/bin/time -f %M -o peak.txt "$tarvix" sign plain.pdf -o out/out.pdf --id mac.p12 \
  --password-file password >/dev/null 2>&1
sign_bound=$(($(tail -1 peak.txt) + 32768))
# case | status | command and arguments | message
while IFS='|' read -r name status command text; do
  [ -z "$name" ] && continue
  failed=0
  read -r -a words <<<"$command"
  bound=250000
  [ "${words[0]}" = sign ] && bound=$sign_bound
  out=$(timeout 120 /usr/bin/time -f %M -o peak.txt "$tarvix" "${words[@]}" 2>&1 </dev/null); s=$?
  # A refused input is refused before it is read: well under its own size in memory.
  if { has "$command" big.pem || has "$command" big.p12; } && [ "$(tail -1 peak.txt)" -gt "$bound" ]; then
    bad "$name: peak memory $(tail -1 peak.txt) kB for a refused 50 MB file"
  fi
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  has "$out" "Sanitizer" || has "$out" "runtime error" && bad "$name: a sanitizer spoke: $out"
  [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF2
an object stream inside itself|1|verify objstm-self.pdf|tarvix: cannot read the signatures of objstm-self.pdf: object 3 is damaged: its object stream 3 lies in an object stream
two object streams inside each other|1|verify objstm-pair.pdf|tarvix: cannot read the signatures of objstm-pair.pdf: object 3 is damaged: its object stream 4 lies in an object stream
a MAC of 10^9 iterations, signing|1|sign plain.pdf -o out/out.pdf --id mac.p12 --password-file password|cannot sign with the digital ID mac.p12: The digital ID file could not be opened: $limit
a key of 10^9 iterations, signing|1|sign plain.pdf -o out/out.pdf --id key.p12 --password-file password|cannot sign with the digital ID key.p12: The digital ID file could not be opened: $limit
a MAC of 10^9 iterations, keychain add|1|keychain add mac.p12|tarvix: keychain: mac.p12: its password iteration count 1000000000 is above the limit of 1000000
a key of 10^9 iterations, keychain add|1|keychain add key.p12|tarvix: keychain: key.p12: its password iteration count 1000000000 is above the limit of 1000000
a settings file cut short|1|prefs import cut.pdf --script yes.script|$settings no element found at line 1
a settings file with a document type|1|prefs import doctype.pdf --script yes.script|$settings it has a document type declaration
a settings file nested 100 deep|1|prefs import deep.pdf --script yes.script|$settings its elements are nested deeper than 64
a settings file that is not UTF-8|1|prefs import utf8.pdf --script yes.script|$settings not well-formed (invalid token) at line 1
a document without a settings file|1|prefs import base.pdf --script yes.script|$settings the document carries no attached file of that name
an empty settings file|1|prefs import empty.pdf --script yes.script|$settings the file is empty
a settings file of 20 MB|1|prefs import huge.pdf --script yes.script --identities|$settings it is 20 MiB; the limit of a settings file is 16 MiB
a settings file that sets nothing|1|prefs import unknown.pdf --script yes.script|tarvix: the settings file "SecuritySettings.xml" holds no setting to import
a --chain file without a certificate|2|cert show signer.pem --chain none.pem|tarvix: the chain file none.pem holds no certificate
a --trust file without a certificate, verify|2|verify plain.pdf --trust none.pem|tarvix: the certificate none.pem is not a PEM certificate
a --trust file without a certificate, cert show|2|cert show signer.pem --trust none.pem|tarvix: the certificate none.pem holds no certificate (PEM or DER)
a --trust file without a certificate, js|2|js plain.pdf run.js --trust none.pem|tarvix: the certificate none.pem is not a PEM certificate
a file that is no FDF, js --fdf|3|js plain.pdf run.js --event Batch:Exec --fdf text.fdf|tarvix: cannot read text.fdf: the file is not of the kind expected: the header is not %FDF-
arrays nested 100000 deep, verify|3|verify nested.pdf|tarvix: cannot open nested.pdf: the document goes beyond the host's limits: objects nested too deeply
arrays nested 100000 deep, js|3|js nested.pdf run.js|tarvix: cannot open nested.pdf: the document goes beyond the host's limits: objects nested too deeply
arrays nested 100000 deep, author-trust|3|author-trust nested.pdf|tarvix: cannot open nested.pdf: the document goes beyond the host's limits: objects nested too deeply
arrays nested 100000 deep, open|3|open nested.pdf|tarvix: cannot open nested.pdf: the document goes beyond the host's limits: objects nested too deeply
arrays nested 100000 deep, sign|3|sign nested.pdf -o out/out.pdf --id signer.p12 --password-file password|tarvix: cannot open nested.pdf: the document goes beyond the host's limits: objects nested too deeply
arrays nested 100000 deep, encrypt|3|encrypt nested.pdf -o out/out.pdf --recipient signer.pem|tarvix: cannot open nested.pdf: the document goes beyond the host's limits: objects nested too deeply
arrays nested 100000 deep, decrypt|3|decrypt nested.pdf -o out/out.pdf --cert signer.pem --key signer.key|tarvix: cannot open nested.pdf: the document goes beyond the host's limits: objects nested too deeply
a certificate of 50 MB, verify --trust|3|verify plain.pdf --trust big.pem|tarvix: cannot read the certificate big.pem: it is 48 MiB; the limit of a certificate is 16 MiB
a certificate of 50 MB, js --trust|3|js plain.pdf run.js --trust big.pem|tarvix: cannot read the certificate big.pem: it is 48 MiB; the limit of a certificate is 16 MiB
a certificate of 50 MB, open --trust|3|open plain.pdf --trust big.pem|tarvix: cannot read the certificate big.pem: it is 48 MiB; the limit of a certificate is 16 MiB
a certificate of 50 MB, encrypt --recipient|3|encrypt plain.pdf -o out/out.pdf --recipient big.pem|tarvix: cannot read the certificate big.pem: it is 48 MiB; the limit of a certificate is 16 MiB
a certificate of 50 MB, decrypt --cert|3|decrypt plain.pdf -o out/out.pdf --cert big.pem --key signer.key|cannot read the certificate big.pem: it is 48 MiB; the limit of a certificate is 16 MiB
a digital ID file of 50 MB, sign --id|1|sign plain.pdf -o out/out.pdf --id big.p12 --password-file password|tarvix: cannot sign with the digital ID big.p12: The digital ID file could not be opened: it is 48 MiB; the limit of a digital ID file is 64 KiB
a digital ID file of 50 MB, keychain add|3|keychain add big.p12|tarvix: keychain: big.p12: it is 48 MiB; the limit of a PKCS#12 file is 16 MiB
a certificate of 50 MB, cert show|3|cert show big.pem|tarvix: cannot read big.pem: it is 48 MiB; the limit of a certificate is 16 MiB
a certificate of 50 MB, cert show --chain|3|cert show signer.pem --chain big.pem|tarvix: cannot read big.pem: it is 48 MiB; the limit of a certificate is 16 MiB
a certificate of 50 MB, cert show --trust|3|cert show signer.pem --trust big.pem|tarvix: cannot read the certificate big.pem: it is 48 MiB; the limit of a certificate is 16 MiB
a Flate bomb of 512 MiB as a CRL of the security store, verify|0|verify bomb-512.pdf --trust signer.pem|tarvix: the CRL in the document security store of bomb-512.pdf ("CRLs" entry 1) is not used: it is 512 MiB; the limit of a CRL is 16 MiB
a Flate bomb of 2 GiB as a CRL of the security store, verify|0|verify bomb-2048.pdf --trust signer.pem|tarvix: the CRL in the document security store of bomb-2048.pdf ("CRLs" entry 1) is not used: it decodes to more than the host reads of one stream; the limit of a CRL is 16 MiB
EOF2

# Revocation servers: each case a signer whose OCSP address or CRL distribution point names
# the server, verified online; the cases run at once (each waits out its transport's time-out).
servers=
trap 'kill $servers 2>/dev/null; umount "$work/full" 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
loopback_server quiet-server.py silent
silent=$port
loopback_server quiet-server.py garbage
garbage=$port
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
  -subj "/CN=Quiet Root" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" >openssl.log 2>&1 || bad "the root"
# case | extension of the signer | message on standard error
cases="ocsp|authorityInfoAccess=OCSP;URI:http://127.0.0.1:$silent/ocsp|tarvix host: http://127.0.0.1:$silent/ocsp did not answer in time: the transfer timed out after 60000 ms
crl|crlDistributionPoints=URI:http://127.0.0.1:$silent/root.crl|tarvix host: http://127.0.0.1:$silent/root.crl did not answer in time: the transfer timed out after 60000 ms
ldap|crlDistributionPoints=URI:ldap://127.0.0.1:$silent/cn=Quiet%20Root|CRL server ldap://127.0.0.1:$silent/cn=Quiet%20Root (LDAP): the bind timed out after 30 s
garbage|crlDistributionPoints=URI:ldap://127.0.0.1:$garbage/cn=Quiet%20Root|CRL server ldap://127.0.0.1:$garbage/cn=Quiet%20Root (LDAP): the answer is not LDAP (it begins with 0xff)"
pids=()
while IFS='|' read -r name extension _; do
  {
    openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=Quiet $name" &&
      printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n%s\n' "$extension" \
        >"$name.ext" &&
      openssl x509 -req -in "$name.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
        -extfile "$name.ext" -out "$name.pem" &&
      openssl pkcs12 -export -legacy -in "$name.pem" -inkey "$name.key" -certfile root.pem \
        -passout pass:signer-pass -out "$name.p12"
  } >openssl.log 2>&1 || bad "the signer $name: $(cat openssl.log)"
  "$tarvix" sign plain.pdf -o "$name.pdf" --id "$name.p12" --password-file password >sign.log 2>&1 ||
    bad "signing with $name: $(cat sign.log)"
  ("$tarvix" verify "$name.pdf" --trust root.pem --online >"$name.out" 2>"$name.err"
    echo $? >"$name.status") &
  pids+=($!)
done <<<"$cases"
wait "${pids[@]}"
while IFS='|' read -r name _ text; do
  failed=0
  err=$(cat "$name.err")
  [ "$(cat "$name.status")" = 1 ] || bad "$name: status $(cat "$name.status"): $err"
  has "$err" "$text" || bad "$name: no \"$text\" in: $err"
  has "$err" "Sanitizer" || has "$err" "runtime error" && bad "$name: a sanitizer spoke: $err"
  [ $failed -eq 0 ] && echo "ok: a revocation server ($name) that $([ $name = garbage ] && echo "is not LDAP" || echo "does not answer")"
done <<<"$cases"
[ -s silent/connections.log ] && [ -s garbage/connections.log ] || bad "the servers were not asked"

# A profile without space: the import says nothing was imported and which file could not be
# written, and why.
failed=0
mkdir full
if mount -t tmpfs -o size=64k tmpfs full 2>/dev/null; then
  attach update '<?xml version="1.0"?><SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer></OrvaneAutoUpdate></SecuritySettings>'
  mkdir full/home
  TARVIX_HOME=$work/full/home "$tarvix" start >/dev/null 2>&1 || bad "full profile: tarvix start"
  dd if=/dev/zero of=full/filler bs=1k count=128 >/dev/null 2>&1
  out=$(TARVIX_HOME=$work/full/home "$tarvix" prefs import update.pdf --script yes.script 2>&1); s=$?
  want="tarvix host: the preferences were not saved: cannot write $work/full/home/Preferences/Security.prefs (write): No space left on device"
  [ $s -eq 1 ] || bad "full profile: status $s: $out"
  has "$out" "$want" || bad "full profile: no \"$want\" in: $out"
  has "$out" "nothing imported" || bad "full profile: not \"nothing imported\": $out"
  umount full
  [ $failed -eq 0 ] && echo "ok: a profile without space during prefs import"
else
  echo "skipped: a profile without space (a tmpfs cannot be mounted here)"
fi

# A profile whose files cannot grow past 1 KiB (ulimit -f, SIGXFSZ ignored: a write past it
# fails with EFBIG) during prefs import, once where the lockbox must grow past it and once where
# the preferences must: each says which file could not be written and why, never "imported",
# exits 1 and installs neither the password nor its preference.
attach login '<?xml version="1.0"?><SecuritySettings><TimeStampServers><Default><Name>Full TSA</Name><URL>http://127.0.0.1:9/</URL><AuthRequired>1</AuthRequired><User>stamper</User><Password>Full Pass 5</Password></Default></TimeStampServers></SecuritySettings>'
small() (trap '' XFSZ; ulimit -f 1; exec "$tarvix" "$@")
# Twelve list servers, each with a password protected under the profile's settings key (made
# here: 16 bytes; IV and AES-128-CBC, as the export writes them), imported into the profile $1.
fill_lockbox() {
  local key=$1/User/Security/settings.key servers="" i iv
  mkdir -p "$1/User/Security" && head -c 16 /dev/urandom >"$key" && chmod 600 "$key"
  for i in $(seq 12); do
    iv=$(openssl rand -hex 16)
    servers+="<Server><ImportAction>1</ImportAction><Name>Filler $i</Name><URL>http://127.0.0.1:9/</URL><AuthRequired>1</AuthRequired><Authentication><User>filler</User><Password>$(
      { printf '%s' "$iv" | xxd -r -p; printf 'Filler Pass %s' $i |
        openssl enc -aes-128-cbc -K "$(xxd -p "$key")" -iv "$iv"; } | base64 -w0)</Password></Authentication></Server>"
  done
  attach fill "<?xml version=\"1.0\"?><SecuritySettings><TimeStampServers><Servers>$servers</Servers></TimeStampServers></SecuritySettings>"
  TARVIX_HOME=$1 "$tarvix" prefs import fill.pdf --script yes.script >/dev/null 2>&1
}
profile_sums() { (cd "$1" && find . -type f -exec sha256sum {} + | sort -k2); }
# case | what grows past 1 KiB | the message and where it is told
while IFS='|' read -r name grows text; do
  [ -z "$name" ] && continue
  failed=0
  home=$work/small-$grows
  mkdir "$home"
  TARVIX_HOME=$home "$tarvix" start >/dev/null 2>&1 || bad "$name: tarvix start"
  if [ "$grows" = lockbox ]; then # twelve servers, each with its entry in the lockbox
    fill_lockbox "$home"
    [ "$(stat -c %s "$home/User/Security/lb.dat")" -gt 1024 ] || bad "$name: the lockbox is small"
  else
    TARVIX_HOME=$home "$tarvix" prefs set Security Main FillerText "$(printf '%01200d' 0)" ||
      bad "$name: prefs set"
  fi
  id=$(TARVIX_HOME=$home "$tarvix" prefs get Security HxPKI Orvane_TSPProvider/LockboxId 2>&1)
  profile_sums "$home" >before.sums
  text=${text//HOME/$home}
  script=yes.script
  if [ "${text#alert: }" != "$text" ]; then # the user is told in an alert the script answers
    cp yes.script small.script
    printf 'alert "%s"
    press 1
' "${text#alert: }" >>small.script
    script=small.script
  fi
  out=$(TARVIX_HOME=$home small prefs import login.pdf --script $script 2>&1); s=$?
  [ $s -eq 1 ] || bad "$name: status $s: $out"
  [ $script = yes.script ] && ! has "$out" "$text" && bad "$name: no \"$text\" in: $out"
  has "$out" "unexpected" || has "$out" "never used" && bad "$name: the alert was not the one expected: $out"
  printf '%s\n' "$out" | grep -qx "nothing imported" || bad "$name: not \"nothing imported\": $out"
  [ "$(TARVIX_HOME=$home "$tarvix" prefs get Security HxPKI Orvane_TSPProvider/LockboxId 2>&1)" = "$id" ] ||
    bad "$name: the preference changed"
  if [ "$grows" = lockbox ]; then
    profile_sums "$home" | cmp -s before.sums - || bad "$name: a profile file changed"
  else
    profile_sums "$home" | grep Security.prefs | cmp -s <(grep Security.prefs before.sums) - ||
      bad "$name: the preferences changed"
  fi
  [ -e "$home/User/Security/SettingsInstall.pending" ] && bad "$name: the install record is left"
  [ $failed -eq 0 ] && echo "ok: a profile without room for $grows during prefs import"
done <<EOF2
the lockbox cannot grow|lockbox|alert: The security settings were not installed: cannot write HOME/User/Security/lb.dat: File too large
the preferences cannot grow|prefs|tarvix host: the preferences were not saved: cannot write HOME/Preferences/Security.prefs (write): File too large
EOF2

# What the refusals are told apart from: the file they were made from signs and is added.
failed=0
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >sign.log 2>&1 ||
  bad "signer.p12 does not sign: $(cat sign.log)"
"$tarvix" keychain add signer.p12 >add.log 2>&1 || bad "signer.p12 is not added: $(cat add.log)"
[ $failed -eq 0 ] && echo "ok: the file the cases were made from signs and is added"
exit $fail
