#!/usr/bin/env bash
# The security features' script objects through tarvix js, one case per line and a fresh
# profile each: the security object's handlers, constants and refusals, its policy and
# recipient choices (the policy chooser and the recipient picker cancelled; the picker refusing
# a certificate that cannot encrypt, and one without an e-mail address when the options ask for
# one, each listed with its reason; the user's own certificates as the first group with every
# permission, only the IDs whose key may encrypt, and without such an ID the warning that
# cancels or goes on), page events
# refused before arguments are read, a getter that throws (14, once), certificate files
# refused (trailing bytes, too large, the type "Text"), the usage for signing of a CA and of
# an encryption certificate, a login with a PKCS#12 file from openssl whose certificate fields
# equal what openssl prints, the opened file detached, throwing getters of login's arguments
# and of oParams (the script catches what they threw), a wrong password, a new self-signed ID
# that openssl opens, and the signature value and certificate of a field signed by tarvix
# sign and validated in the run; with bUI the certificate files chosen in the host's open and
# save dialogs (the scripted user's answers).
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/js-common.sh"

self_signed_id "Script Reader"
blank_pdf plain.pdf
"$tarvix" sign plain.pdf -o signed.pdf --id signer.p12 --password-file password >sign.log 2>&1 ||
  { cat sign.log; echo "FAIL: the signed document"; exit 1; }
openssl x509 -in signer.pem -outform DER -out signer.cer
hexof() { od -An -v -tx1 "$1" | tr -d ' \n' | tr a-f A-F; }
digits() { sed 's/^[^=]*=//; s/://g' | tr a-f A-F; }
x509() { openssl x509 -in signer.pem -noout "$@"; }
sha1=$(x509 -fingerprint -sha1 | digits) md5=$(x509 -fingerprint -md5 | digits)
serial=$(x509 -serial | digits)
# openssl prints the number; serialNumber is the DER content, where 00 leads a top bit.
case $serial in [89A-F]*) serial=00$serial ;; esac
end=$(($(date -u -d "$(x509 -enddate | sed 's/^notAfter=//')" +%s) * 1000))
start=$(($(date -u -d "$(x509 -startdate | sed 's/^notBefore=//')" +%s) * 1000))
der=$(hexof signer.cer)
# The signature value as the validation read it: the DER element of /Contents, its zero
# padding left out.
sigvalue=$(PYTHONPATH=$src/tests/support $PY -c '
import pikepdf, sys
from der_value import der_element
with pikepdf.open(sys.argv[1]) as p:
    print(der_element(bytes(p.Root.AcroForm.Fields[0].V.Contents)).hex().upper())' signed.pdf)
id=$work/signer.p12
mkdir run
cat signer.cer signer.cer >trailing.cer
head -c 65537 /dev/zero | tr '\0' '0' >big.cer
# End-entity certificates for the usage object: one for signing, one for encryption only.
for kind in sig:digitalSignature crypt:keyEncipherment; do
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "${kind%%:*}.key" -outform DER \
    -out "${kind%%:*}.cer" -days 30 -subj "/CN=${kind%%:*}" -addext "basicConstraints=CA:FALSE" \
    -addext "keyUsage=critical,${kind#*:}" >openssl.log 2>&1 || { cat openssl.log; exit 1; }
done

# The scripted user's answers to the file dialogs of the bUI cases.
printf 'file "Pick one"\n  choose "%s"\n' "$work/signer.cer" >pick.ui
printf 'file "open"\n  cancel\nfile "save"\n  cancel\n' >cancel.ui
printf 'file "open"\n  choose "%s"\nalert "No certificate was selected."\n  press 1\nfile "open"\n  choose "%s"\n' \
  "$work/none.cer" "$work/signer.cer" >again.ui
printf 'file "save"\n  choose "%s"\n' "$work/chosen.cer" >save.ui
printf 'dialog "CRtkPolicyStudio"\n  press 2\n' >nochoice.ui
# The recipient picker cancelled, or given one certificate file; a refused one is listed
# with its reason.
printf 'dialog "Pick"\n  press 2\n' >pickcancel.ui
for pick in crypt sig; do
  printf 'dialog "Choose Recipients"\n  press '"'"'Brws'"'"'\n  press 1\nfile "open"\n  choose "%s"\n' \
    "$work/$pick.cer" >"add-$pick.ui"
  { cat "add-$pick.ui"
    printf 'dialog "admRejectedRecipients"\n  dump '"'"'RejL'"'"' "%s"\n  press 1\n' "$work/why-$pick.txt"; } >"refuse-$pick.ui"
done
# The own-certificate group: the picker confirmed; without an ID that may encrypt the
# encryption ID chooser (which finds none) is cancelled and the warning answered first.
printf 'dialog "Choose Recipients"\n  press 1\n' >own.ui
noown='dialog "rtkChooseCredential"\n  press 2\nalert "You are not among the recipients, so you will not be able to open the document yourself."'
printf "$noown"'\n  press 1\n' >noown-cancel.ui
{ printf "$noown"'\n  press 2\n'; cat own.ui; } >noown-continue.ui
# Profiles that know the signer's ID, whose key may only sign (tarvix sign --id makes it
# known); the script adds an ID whose key may only encrypt by logging in to its file.
own="the own certificates come first with every permission, only those that encrypt"
signonly="an ID that may only sign is no own certificate: the warning cancels"
for name in "$own" "$signonly"; do
  TARVIX_HOME=$work/home-${name// /-} "$tarvix" sign plain.pdf -o own.pdf --id signer.p12 \
    --password-file password >sign.log 2>&1 || { cat sign.log; echo "FAIL: the own ID's profile"; exit 1; }
done
{ openssl x509 -inform DER -in crypt.cer -out crypt.pem &&
    openssl pkcs12 -export -legacy -in crypt.pem -inkey crypt.key -name crypt \
      -passout pass:crypt-pass -out crypt.p12; } >openssl.log 2>&1 || { cat openssl.log; exit 1; }
cryptder=$(hexof crypt.cer)
owncert="var r = security.chooseRecipientsDialog({bUserCert: true});\n"
cryptlogin="console.println(security.getHandler('Orvane.Qvkline').login({cPassword: 'crypt-pass', cDIPath: '$work/crypt.p12'}));\n"
bui="var c = security.importFromFile({cType: 'Certificate', bUI: true, cMsg: 'Pick one'});\n"
login="var h = security.getHandler('Orvane.Qvkline');\nconsole.println(h.login({cPassword: 'signer-pass', cDIPath: '$id'}));\nvar c = h.digitalIDs.certs[0];\n"
# case | options | script | status | standard output ("\n" between lines) | on standard error
js_cases <<CASES
the default handler is listed|plain.pdf run/case.js|console.println(security.handlers.indexOf('Orvane.Qvkline') >= 0);\n|0|true|
the standard handler is refused|plain.pdf run/case.js|security.getHandler('Orvane.Standard');\n|1||uncaught script error 11
an unknown handler is null|plain.pdf run/case.js|console.println(security.getHandler('No.Such'));\n|0|null|
constants|plain.pdf run/case.js|console.println(security.DigestSHA256 + ' ' + security.QvklineHandler);\n|0|SHA256 Orvane.Qvkline|
the ten constants|plain.pdf run/case.js|console.println([security.EncryptTargetDocument, security.EncryptTargetAttachments, security.StandardHandler, security.QvklineHandler, security.KvtHandler, security.DigestSHA1, security.DigestSHA256, security.DigestSHA384, security.DigestSHA512, security.DigestRIPEMD160].join());\n|0|document,attachments,Orvane.Standard,Orvane.Qvkline,Orvane.Kvt,SHA1,SHA256,SHA384,SHA512,RIPEMD160|
a getter that throws gives 14 once|plain.pdf run/case.js|try { security.exportToFile({get binary() { throw new Error('boom'); }}, '$work/thrown.cer'); } catch (e) { console.println(e.code); }\nconsole.println(security.DigestSHA1);\n|0|14\nSHA1|
the handler object's text|plain.pdf run/case.js|console.println(security.getHandler('Orvane.Qvkline'));\n|0|[Object SecurityHandler = Orvane.Qvkline]|
getHandler in a page event|plain.pdf run/case.js --event Page:Open|security.getHandler();\n|1||uncaught script error 11
importFromFile in a page event|plain.pdf run/case.js --event Page:Open|security.importFromFile();\n|1||uncaught script error 11
exportToFile in a page event|plain.pdf run/case.js --event Page:Open|security.exportToFile();\n|1||uncaught script error 11
importSettings in a page event|plain.pdf run/case.js --event Page:Open|security.importSettings(this, 'settings.xml');\n|1||uncaught script error 11
a certificate file with trailing bytes|plain.pdf run/case.js|security.importFromFile('Certificate', '$work/trailing.cer');\n|1||uncaught script error 14: [ The certificate could not be read. ]
the usage for signing: not a CA, a signing key usage|plain.pdf run/case.js|console.println(['sig', 'crypt', 'signer'].map(function (n) { return security.importFromFile('Certificate', '$work/' + n + '.cer').usage.endUserSigning; }).join());\n|0|true,false,false|
a certificate file over 65,536 bytes|plain.pdf run/case.js|security.importFromFile('Certificate', '$work/big.cer');\n|1||uncaught script error 14
the type Text|plain.pdf run/case.js|security.importFromFile('Text', '$work/signer.cer');\n|1||uncaught script error 14: cType not supported
a login with the ID file|plain.pdf run/case.js|${login}console.println(c.SHA1Hash);\nconsole.println(c.MD5Hash);\nconsole.println(c.serialNumber);\nconsole.println(c.subjectDN.cn);\nconsole.println(c.keyUsage.join());\nconsole.println(c.validityEnd.getTime());\nconsole.println(c.binary);\n|0|true\n$sha1\n$md5\n$serial\nScript Reader\nkDigitalSignature,kNonRepudiation\n$end\n$der|
the validity times are script Dates (no private-key period: the certificate's)|plain.pdf run/case.js|${login}console.println(c.validityStart instanceof Date);\nconsole.println(c.validityStart.getTime());\nconsole.println(c.privateKeyValidityStart.getTime());\nconsole.println(c.privateKeyValidityEnd.getTime());\n|0|true\ntrue\n$start\n$start\n$end|
detach forgets the opened ID file|plain.pdf run/case.js|${login}console.println(h.detach({cDIPath: '$id'}));\nconsole.println(h.detach('$id'));\nconsole.println(h.detach('$work/none.p12'));\n|0|true\ntrue\nfalse\nfalse|
a throwing getter of a login argument reaches the script|plain.pdf run/case.js|try { security.getHandler('Orvane.Qvkline').login({get cPassword() { throw new Error('boom'); }, cDIPath: '$id'}); } catch (e) { console.println(e.message); }\nconsole.println(security.DigestSHA1);\n|0|boom\nSHA1|
a throwing getter inside oParams reaches the script|plain.pdf run/case.js|try { security.getHandler('Orvane.Qvkline').login({cPassword: 'signer-pass', cDIPath: '$id', oParams: {get cTokenLabel() { throw new Error('deep'); }}}); } catch (e) { console.println(e.message); }\nconsole.println(security.DigestSHA1);\n|0|deep\nSHA1|
a wrong password|plain.pdf run/case.js|var h = security.getHandler('Orvane.Qvkline');\nconsole.println(h.login({cPassword: 'wrong', cDIPath: '$id'}));\nconsole.println(h.isLoggedIn);\n|0|false\nfalse|
the directory handlers of the address book and of the default handler|plain.pdf run/case.js|console.println(JSON.stringify(security.getHandler('Orvane.Nzb').directoryHandlers));\nconsole.println(JSON.stringify(security.getHandler('Orvane.Qvkline').directoryHandlers));\n|0|["Orvane.Nzb.Nzb"]\n[]|
a fresh profile has no saved appearances|plain.pdf run/case.js|console.println(JSON.stringify(security.getHandler('Orvane.Qvkline').appearances));\n|0|[]|
logout without login|plain.pdf run/case.js|console.println(security.getHandler('Orvane.Qvkline').logout());\n|0|false|
a new self-signed ID|plain.pdf run/case.js|console.println(security.getHandler('Orvane.Qvkline').newUser({cPassword: 'new-pass', cDIPath: '$work/new.p12', oRDN: {cn: 'Test User', o: 'Test Co'}}));\n|0|true|
a new ID without a file path makes nothing|plain.pdf run/case.js|console.println(security.getHandler('Orvane.Qvkline').newUser({cPassword: 'new-pass', oRDN: {cn: 'Nowhere User'}}));\n|0|false|
no stored policy matches|plain.pdf run/case.js|console.println(security.getSecurityPolicies({oOptions: {cTarget: 'attachments'}}).length);\n|0|0|
no policy is chosen|plain.pdf run/case.js --script nochoice.ui|console.println(security.chooseSecurityPolicy() === undefined);\n|0|true|
the recipient picker is cancelled|plain.pdf run/case.js --script pickcancel.ui|console.println(security.chooseRecipientsDialog({cTitle: 'Pick'}) === undefined);\n|0|true|
getSecurityPolicies in a page event|plain.pdf run/case.js --event Page:Open|security.getSecurityPolicies();\n|1||uncaught script error 11
a recipient whose certificate encrypts, no e-mail address asked|plain.pdf run/case.js --script add-crypt.ui|console.println(security.chooseRecipientsDialog().length);\n|0|1|
a signing certificate is refused by default|plain.pdf run/case.js --script refuse-sig.ui|console.println(security.chooseRecipientsDialog().length);\n|0|0|
a signing certificate when no encryption is required|plain.pdf run/case.js --script add-sig.ui|console.println(security.chooseRecipientsDialog({bRequireEncryptionCert: false}).length);\n|0|1|
no e-mail address when one is required|plain.pdf run/case.js --script refuse-crypt.ui|console.println(security.chooseRecipientsDialog({bRequireEmail: true}).length);\n|0|0|
$own|plain.pdf run/case.js --script own.ui|${cryptlogin}${owncert}console.println(r.length + ' ' + r[0].permissions.allowAll + ' ' + r[0].userEntities.length);\nconsole.println(r[0].userEntities[0].certificates[0].binary);\n|0|true\n1 true 1\n$cryptder|
$signonly|plain.pdf run/case.js --script noown-cancel.ui|${owncert}console.println(r === undefined);\n|0|true|
no digital ID: the warning cancels|plain.pdf run/case.js --script noown-cancel.ui|${owncert}console.println(r === undefined);\n|0|true|
no digital ID: the warning goes on to an empty picker|plain.pdf run/case.js --script noown-continue.ui|${owncert}console.println(r.length);\n|0|0|
chooseRecipientsDialog in a batch|plain.pdf run/case.js --event Batch:Exec|security.chooseRecipientsDialog();\n|1||uncaught script error 11
the signature information of a validated field|signed.pdf run/case.js --trust signer.pem|var f = this.getField('Signature1');\nf.signatureValidate();\nvar i = f.signatureInfo();\nconsole.println(i.sigValue);\nconsole.println(Object.keys(i.revInfo).length);\nconsole.println(i.certificates[0].binary);\n|0|$sigvalue\n0\n$der|
a certificate chosen in the open dialog|plain.pdf run/case.js --script pick.ui|${bui}console.println(c.SHA1Hash);\n|0|$sha1|
the open and save dialogs cancelled|plain.pdf run/case.js --script cancel.ui|console.println(security.importFromFile({cType: '', bUI: true}) === undefined);\nconsole.println(security.exportToFile({oObject: {binary: '$der'}, cDIPath: '', bUI: true}) === undefined);\n|0|true\ntrue|
a path that is no file asks again|plain.pdf run/case.js --script again.ui|console.println(security.importFromFile({cType: '', bUI: true}).serialNumber);\n|0|$serial|
a certificate saved where the save dialog says|plain.pdf run/case.js --script save.ui|console.println(security.exportToFile({oObject: {binary: '$der'}, cDIPath: 'ignored.cer', bUI: true}));\n|0|$work/chosen.cer|
CASES

openssl x509 -inform DER -in chosen.cer -noout -fingerprint -sha1 2>/dev/null | digits | grep -qx "$sha1" ||
  bad "the certificate saved through the save dialog"

grep -qx "0	sig	The certificate cannot be used for encryption." why-sig.txt 2>/dev/null ||
  bad "the signing certificate's refusal: $(cat why-sig.txt 2>&1)"
grep -qx "0	crypt	The recipient has no e-mail address." why-crypt.txt 2>/dev/null ||
  bad "the refusal for want of an e-mail address: $(cat why-crypt.txt 2>&1)"

# The new ID opens with its password and names its subject.
subject=$(openssl pkcs12 -in new.p12 -legacy -passin pass:new-pass -nokeys -clcerts 2>/dev/null |
  openssl x509 -noout -subject 2>/dev/null)
has "$subject" "Test User" || bad "the new ID's subject: $subject"
has "$subject" "Test Co" || bad "the new ID's organisation: $subject"
exit $fail
