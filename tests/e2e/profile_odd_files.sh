#!/usr/bin/env bash
# Odd files where the profile's stores and the temporary folder should be, one table: each case
# pins its exit status and the message that names the file and the cause, within a time-out
# (nothing waits on a pipe).  A temporary folder that is missing, a file, read-only or full
# during prefs import; the security folder as a file when trusted identities are imported; the policy file as a pipe and its lock as
# a folder while a policy is made in the manager; the settings key unreadable when a protected
# password is imported; the preferences as a pipe; a digital-ID file the preferences list made
# a pipe when the digital IDs are exported (the pipe's bytes are still there after).
# Arguments: tarvix, the source tree.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/book-common.sh"
trap '[ -s "$work/holder.pid" ] && kill "$(cat "$work/holder.pid")"
  umount "$work/ro" "$work/full" 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT

qpdf --empty base.pdf || exit 1
mkdir s && printf '<?xml version="1.0"?><SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer></OrvaneAutoUpdate></SecuritySettings>' \
  >s/SecuritySettings.xml && qpdf base.pdf --add-attachment s/SecuritySettings.xml \
  --key=SecuritySettings.xml -- settings.pdf || exit 1
roots_pdf 1
# A list server whose password is protected (IV and AES-128-CBC) under some installation's key.
mkdir p && printf '<?xml version="1.0"?><SecuritySettings><TimeStampServers><Servers><Server><ImportAction>1</ImportAction><Name>Keyed</Name><URL>http://127.0.0.1:9/</URL><AuthRequired>1</AuthRequired><Authentication><User>u</User><Password>%s</Password></Authentication></Server></Servers></TimeStampServers></SecuritySettings>' \
  "$({ printf '%032d' 0 | xxd -r -p; printf 'Odd Pass 1' | openssl enc -aes-128-cbc -K "$(printf '%032d' 7)" -iv "$(printf '%032d' 0)"; } | base64 -w0)" \
  >p/SecuritySettings.xml && qpdf base.pdf --add-attachment p/SecuritySettings.xml \
  --key=SecuritySettings.xml -- protected.pdf || exit 1
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
cat >policy.script <<'S'
menu "qvkline:SecureUITaskLaunchPolicyStudio"
dialog "CRtkPolicyStudio"
    press 'New_'
    press 2
dialog "New security policy"
    press "Next >"
    type 'name' "Odd"
    press "Next >"
    press "Finish"
S
plain=$src/host/tests/testdata/secure-plain.pdf
# A digital ID installed from a certified settings file, its file then replaced by a pipe that a
# process of the test holds open with bytes in it (so a read would neither block nor go unseen).
mkdir ids && (cd ids && carried_id_settings) || exit 1
echo 'console.println("installed " + security.importSettings(this, "settings.pdf", false));' >ids/ids.js
printf 'dialog "rtkImportSecuritySettingsDigitalIDs"\n    press 1\nalert "not trusted"\n    press 1\nalert "install the settings anyway"\n    press 1\ndialog "#20119"\n    type %s "cora-pass"\n    press 1\n' \
  "'cpwd'" >ids/id.script
# (The install's password dialog is not what is tested here: its layout is not checked.)
id_as_pipe() {
  local id=User/Security/DigitalIDs/cora.p12
  (cd "$work/ids" && env -u TARVIX_LAYOUT_CHECK "$tarvix" js settings.pdf ids.js --script id.script) </dev/null >"$work/ids/install.log" 2>&1 &&
    rm "$id" && mkfifo "$id" || { cat "$work/ids/install.log"; return 1; }
  sleep 600 <>"$id" >/dev/null 2>&1 &
  echo $! >"$work/holder.pid"
  echo "$PWD/$id" >"$work/pipe.path"
  printf 'unread bytes' >"$id"
}
printf 'menu "qvkline:SecureUITaskExportSecuritySettings"\ndialog "CRtkExportSecSettings"\n    press %s\n    tick %s\n    press 1\n' \
  "'dAll'" "'DgID'" >export-ids.script
: >afile
# A read-only and a full temporary folder: small file systems of their own, when they can be
# mounted (else the cases say they are skipped).
mkdir ro full
mounted=1
mount -t tmpfs -o ro,size=64k tmpfs ro 2>/dev/null && mount -t tmpfs -o size=64k tmpfs full 2>/dev/null ||
  mounted=0
[ $mounted = 1 ] && dd if=/dev/zero of=full/filler bs=1k count=128 >/dev/null 2>&1

# case | what to make in the profile (H) | TMPDIR | command | status | message
while IFS='|' read -r name make temp command status text; do
  [ -z "$name" ] && continue
  if [ $mounted = 0 ] && has "$temp" /mnt-; then echo "skipped: $name (no tmpfs here)"; continue; fi
  failed=0
  export TARVIX_HOME=$work/home-$(printf %s "$name" | tr -c 'a-z' -)
  mkdir -m 700 "$TARVIX_HOME" && "$tarvix" start >/dev/null 2>&1 || bad "$name: tarvix start"
  H=$TARVIX_HOME
  [ -n "$make" ] && { (cd "$H" && eval "$make") || bad "$name: $make"; }
  temp=${temp//\/mnt-/$work/}
  temp=${temp//W\//$work/}
  read -r -a words <<<"$command"
  out=$(TMPDIR=${temp:-${TMPDIR:-/tmp}} timeout 120 "$tarvix" "${words[@]}" 2>&1 </dev/null); s=$?
  text=${text//H\//$H/}
  text=${text//W\//$work/}
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  has "$out" "no attached file of that name" && bad "$name: a file it could not write is taken for one the document lacks: $out"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF2
a missing temporary folder||W/nope|prefs import settings.pdf --script yes.script|1|tarvix host: the temporary folder W/nope cannot hold the document's attached files: No such file or directory
a file as the temporary folder||W/afile|prefs import settings.pdf --script yes.script|1|tarvix host: the temporary folder W/afile cannot hold the document's attached files: Not a directory
a read-only temporary folder||/mnt-ro|prefs import settings.pdf --script yes.script|1|cannot hold the document's attached files: Read-only file system
a full temporary folder||/mnt-full|prefs import settings.pdf --script yes.script|1|SecuritySettings.xml: No space left on device
the security folder as a file|rm -rf User/Security && : >User/Security||prefs import root1.pdf --identities --script yes.script|1|tarvix host: the profile folder H/User/Security cannot be used: it is not a folder
the policy file as a pipe|mkdir -p User/Security && mkfifo User/Security/security-policy.tarvdata||open $plain --script policy.script|1|The security policy file could not be read. It was kept as H/User/Security/security-policy.tarvdata.unreadable-
the policy file's lock as a folder|mkdir -p User/Security/security-policy.tarvdata.lock||open $plain --script policy.script|1|unexpected alert "Your security policies were not changed: the lock H/User/Security/security-policy.tarvdata.lock could not be taken: Is a directory"
the settings key as a folder|mkdir -p User/Security/settings.key||prefs import protected.pdf --script yes.script|1|unexpected alert "The settings key H/User/Security/settings.key cannot be read: it is not a regular file; it is kept as it is"
a settings key of five bytes|mkdir -p User/Security && printf five! >User/Security/settings.key||prefs import protected.pdf --script yes.script|1|unexpected alert "The settings key H/User/Security/settings.key cannot be read: it does not hold a key of 16 bytes; it is kept as it is"
the preferences as a pipe|rm Preferences/Security.prefs && mkfifo Preferences/Security.prefs||prefs get Security HxPKI|2|tarvix: cannot read the profile's preferences H/Preferences/Security.prefs: it is not a regular file
a digital-ID file as a pipe|id_as_pipe||open --script $work/export-ids.script|1|unexpected alert "The digital ID file H/User/Security/DigitalIDs/cora.p12 cannot be read: it is not a regular file; it is left out of the export"
EOF2
failed=0
if [ -s pipe.path ]; then
  left=$(timeout 10 head -c 12 "$(cat pipe.path)")
  [ "$left" = "unread bytes" ] || bad "a digital-ID file as a pipe: its bytes were read: \"$left\" is left"
  [ $failed -eq 0 ] && echo "ok: nothing was read from the digital-ID file as a pipe"
fi
exit $fail
