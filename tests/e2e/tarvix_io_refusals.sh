#!/usr/bin/env bash
# tarvix's inputs and outputs, one table: a FIFO, a folder, an empty file or a file of another
# kind given as any input of any command returns at once (a FIFO is never waited on: each run
# has a short time limit, so a command that blocks fails its case instead of hanging the test),
# naming the file and the kind expected; an OUT that is IN, by name, through a link, a hard link
# or "..", is refused; a missing input of any command is named with the cause.  Each case pins its exit status and message, writes nothing into OUT's
# folder and changes no input.  Beside the table: an OUT that is empty or ends in "/" is a wrong
# command line of every command that writes one; a link at OUT is replaced (the new file with
# the umask's mode), never written through, for every command that writes OUT (--fdf-out of js
# among them); an OUT that cannot be written is named with the cause.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
self_signed_id "Input Output Signer"
blank_pdf plain.pdf
"$tarvix" encrypt plain.pdf -o sealed.pdf --recipient signer.pem >fixtures.log 2>&1 ||
  { cat fixtures.log; echo "FAIL: sealed.pdf"; exit 1; }
for f in pipe.pdf pipe.p12 pipe.pem pipe.key pipe.js pipe.fdf pipe.script pipe; do mkfifo "$f"; done
mkdir folder.pdf folder.pem folder.js out x run
: >empty.pdf
: >empty.pem
printf 'just some text, no document\n' >text.pdf
ln -s plain.pdf plain-link.pdf
ln plain.pdf plain-hard.pdf
ln -s sealed.pdf sealed-link.pdf
printf 'console.println("ran");\n' >run.js
sha256sum plain.pdf sealed.pdf signer.p12 signer.pem signer.key run.js >inputs.sum

sign="--id signer.p12 --password-file password"
decrypt="--cert signer.pem --key signer.key"
expected_pdf="(a PDF document is expected)"

# case | status | command and arguments (no globbing) | message
while IFS='|' read -r name status command text; do
  [ -z "$name" ] && continue
  failed=0
  set -f
  # shellcheck disable=SC2206
  words=($command)
  set +f
  out=$(timeout 20 "$tarvix" "${words[@]}" 2>&1 </dev/null); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
  rm -rf out/*
  sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "$name: an input changed"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF
sign, a FIFO as the document|3|sign pipe.pdf -o out/out.pdf $sign|cannot read pipe.pdf: not a regular file $expected_pdf
sign, a FIFO as --id|3|sign plain.pdf -o out/out.pdf --id pipe.p12 --password-file password|cannot read the digital ID file pipe.p12: not a regular file (a digital ID file or a PKCS#11 module is expected)
sign, a FIFO as the password file|3|sign plain.pdf -o out/out.pdf --id signer.p12 --password-file pipe|cannot read the password file pipe: not a regular file
sign, a FIFO as the script|2|sign plain.pdf -o out/out.pdf --script pipe.script|cannot read the script pipe.script: not a regular file
sign, a folder as the document|3|sign folder.pdf -o out/out.pdf $sign|cannot read folder.pdf: Is a directory $expected_pdf
verify, a FIFO as the document|3|verify pipe.pdf|cannot read pipe.pdf: not a regular file $expected_pdf
verify, a FIFO as --trust|3|verify plain.pdf --trust pipe.pem|cannot read the certificate pipe.pem: not a regular file
verify, a folder as --trust|3|verify plain.pdf --trust folder.pem|cannot read the certificate folder.pem: Is a directory
verify, a folder|3|verify folder.pdf|cannot read folder.pdf: Is a directory $expected_pdf
verify, an empty file|1|verify empty.pdf|empty.pdf is not a PDF: the file is empty
verify, not a PDF|1|verify text.pdf|text.pdf is not a PDF: no "%PDF-" header in its first 1024 bytes
verify, a missing file|3|verify none.pdf|cannot read none.pdf: No such file or directory
verify, a missing --trust|3|verify plain.pdf --trust none.pem|cannot read the certificate none.pem: No such file or directory
sign, a missing document|3|sign none.pdf -o out/out.pdf $sign|cannot read none.pdf: No such file or directory
sign, a missing --id|3|sign plain.pdf -o out/out.pdf --id none.p12 --password-file password|cannot read the digital ID file none.p12: No such file or directory
sign, a missing password file|3|sign plain.pdf -o out/out.pdf --id signer.p12 --password-file none|cannot read the password file none: No such file or directory
sign, a missing script|2|sign plain.pdf -o out/out.pdf $sign --script none.script|cannot read the script none.script: No such file or directory
encrypt, a missing document|3|encrypt none.pdf -o out/out.pdf --recipient signer.pem|cannot read none.pdf: No such file or directory
encrypt, a missing --recipient|3|encrypt plain.pdf -o out/out.pdf --recipient none.pem|cannot read the certificate none.pem: No such file or directory
decrypt, a missing document|3|decrypt none.pdf -o out/out.pdf $decrypt|cannot read none.pdf: No such file or directory
decrypt, a missing --cert|3|decrypt sealed.pdf -o out/out.pdf --cert none.pem --key signer.key|cannot read the certificate none.pem: No such file or directory
decrypt, a missing --key|3|decrypt sealed.pdf -o out/out.pdf --cert signer.pem --key none.key|cannot read the key none.key: No such file or directory
open, a missing document|3|open none.pdf|cannot read none.pdf: No such file or directory
open, a missing script|2|open plain.pdf --script none.script|cannot read the script none.script: No such file or directory
js, a missing document|3|js none.pdf run.js|cannot read none.pdf: No such file or directory
js, a missing script|3|js plain.pdf none.js|cannot read none.js: No such file or directory
prefs import, a missing settings document|3|prefs import none.pdf|cannot read none.pdf: No such file or directory
prefs import, a missing script|2|prefs import plain.pdf --script none.script|cannot read the script none.script: No such file or directory
cert show, a missing file|3|cert show none.pem|cannot read none.pem: No such file or directory
cert show, a missing --chain|3|cert show signer.pem --chain none.pem|cannot read none.pem: No such file or directory
cert show, a missing --trust|3|cert show signer.pem --trust none.pem|cannot read the certificate none.pem: No such file or directory
keychain add, a missing file|3|keychain add none.p12|cannot read none.p12: No such file or directory
encrypt, a FIFO as the document|3|encrypt pipe.pdf -o out/out.pdf --recipient signer.pem|cannot read pipe.pdf: not a regular file $expected_pdf
encrypt, a FIFO as --recipient|3|encrypt plain.pdf -o out/out.pdf --recipient pipe.pem|cannot read the certificate pipe.pem: not a regular file (a PEM certificate is expected)
encrypt, a folder as --recipient|3|encrypt plain.pdf -o out/out.pdf --recipient folder.pem|cannot read the certificate folder.pem: Is a directory (a PEM certificate is expected)
encrypt, an empty --recipient|2|encrypt plain.pdf -o out/out.pdf --recipient empty.pem|the certificate empty.pem is not a PEM certificate
encrypt, an empty document|1|encrypt empty.pdf -o out/out.pdf --recipient signer.pem|empty.pdf is not a PDF: the file is empty
encrypt, OUT is IN|2|encrypt plain.pdf -o plain.pdf --recipient signer.pem|OUT.pdf must not be IN.pdf (plain.pdf stays as it is)
encrypt, OUT a link to IN|2|encrypt plain.pdf -o plain-link.pdf --recipient signer.pem|OUT.pdf must not be IN.pdf (plain.pdf stays as it is)
encrypt, OUT a hard link of IN|2|encrypt plain.pdf -o plain-hard.pdf --recipient signer.pem|OUT.pdf must not be IN.pdf (plain.pdf stays as it is)
encrypt, OUT is IN through ..|2|encrypt plain.pdf -o ./x/../plain.pdf --recipient signer.pem|OUT.pdf must not be IN.pdf (plain.pdf stays as it is)
encrypt, IN a link to OUT|2|encrypt plain-link.pdf -o plain.pdf --recipient signer.pem|OUT.pdf must not be IN.pdf (plain-link.pdf stays as it is)
encrypt, OUT in a missing folder|3|encrypt plain.pdf -o out/none/out.pdf --recipient signer.pem|cannot write out/none/out.pdf: No such file or directory
decrypt, a FIFO as the document|3|decrypt pipe.pdf -o out/out.pdf $decrypt|cannot read pipe.pdf: not a regular file $expected_pdf
decrypt, a FIFO as --cert|3|decrypt sealed.pdf -o out/out.pdf --cert pipe.pem --key signer.key|cannot read the certificate pipe.pem: not a regular file (a PEM certificate is expected)
decrypt, a FIFO as --key|3|decrypt sealed.pdf -o out/out.pdf --cert signer.pem --key pipe.key|cannot read the key pipe.key: not a regular file (a PEM private key is expected)
decrypt, a FIFO as the key's password file|3|decrypt sealed.pdf -o out/out.pdf $decrypt --key-password-file pipe|cannot read the password file pipe: not a regular file
decrypt, OUT is IN|2|decrypt sealed.pdf -o sealed.pdf $decrypt|OUT.pdf must not be IN.pdf (sealed.pdf stays as it is)
decrypt, OUT a link to IN|2|decrypt sealed.pdf -o sealed-link.pdf $decrypt|OUT.pdf must not be IN.pdf (sealed.pdf stays as it is)
decrypt, OUT is IN through ..|2|decrypt sealed.pdf -o x/../sealed.pdf $decrypt|OUT.pdf must not be IN.pdf (sealed.pdf stays as it is)
decrypt, OUT in a missing folder|3|decrypt sealed.pdf -o out/none/out.pdf $decrypt|cannot write out/none/out.pdf: No such file or directory
open, a FIFO|3|open pipe.pdf|cannot read pipe.pdf: not a regular file (a PDF or an FDF document is expected)
open, a FIFO as --trust|3|open plain.pdf --trust pipe.pem|cannot read the certificate pipe.pem: not a regular file
js, a FIFO as the document|3|js pipe.pdf run.js|cannot read pipe.pdf: not a regular file $expected_pdf
js, a FIFO as the script|3|js plain.pdf pipe.js|cannot read pipe.js: not a regular file (a script is expected)
js, a folder as the script|3|js plain.pdf folder.js|cannot read folder.js: Is a directory (a script is expected)
js, a FIFO as --fdf|3|js plain.pdf run.js --fdf pipe.fdf --fdf-out out/out.fdf|cannot read pipe.fdf: not a regular file (an FDF file is expected)
js, a FIFO as --trust|3|js plain.pdf run.js --trust pipe.pem|cannot read the certificate pipe.pem: not a regular file
js, OUT is IN through a link|2|js plain.pdf run.js -o plain-link.pdf|OUT must not be the document itself
prefs import, a FIFO as the settings document|3|prefs import pipe.pdf|cannot read pipe.pdf: not a regular file
prefs import, an empty settings document|3|prefs import empty.pdf|empty.pdf is not a PDF: the file is empty
cert show, a FIFO|3|cert show pipe.pem|cannot read pipe.pem: not a regular file (a certificate file is expected)
cert show, a folder|3|cert show folder.pem|cannot read folder.pem: Is a directory (a certificate file is expected)
cert show, a FIFO as --chain|3|cert show signer.pem --chain pipe.pem|cannot read pipe.pem: not a regular file (a certificate file is expected)
cert show, a FIFO as --trust|3|cert show signer.pem --trust pipe.pem|cannot read the certificate pipe.pem: not a regular file
keychain add, a FIFO|3|keychain add pipe.p12|cannot read pipe.p12: not a regular file (a PKCS#12 file is expected)
keychain add, a folder|3|keychain add folder.pem|cannot read folder.pem: Is a directory (a PKCS#12 file is expected)
EOF

# An OUT that names no file, empty or a folder's name (ending in "/"), is a wrong command line
# of every command that writes one; nothing is written, no folder made.
# command and arguments | the option that names OUT
while IFS='|' read -r command option; do
  [ -z "$command" ] && continue
  set -f
  # shellcheck disable=SC2206
  words=($command)
  set +f
  for value in "" out/newdir/; do
    failed=0
    name="${words[0]} $option \"$value\""
    out=$(timeout 20 "$tarvix" "${words[@]}" "$option" "$value" 2>&1 </dev/null); s=$?
    if [ -z "$value" ]; then
      text="the value of $option is empty: it names the file to write"
    else
      text="the value of $option ($value) names a folder, not a file to write"
    fi
    [ $s -eq 2 ] || bad "$name: status $s, not 2: $out"
    has "$out" "$text" || bad "$name: no \"$text\" in: $out"
    [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
    rm -rf out/*
    [ $failed -eq 0 ] && echo "ok: $name"
  done
done <<EOF
sign plain.pdf $sign|-o
encrypt plain.pdf --recipient signer.pem|-o
decrypt sealed.pdf $decrypt|-o
js plain.pdf run.js|-o
js plain.pdf run.js --event Batch:Exec --fdf new.fdf|--fdf-out
EOF

# A link planted at OUT is replaced by a new file, made with the mode the umask leaves (not
# the mode of the file the link named), and the file it named stays as it was.
# case | command and arguments, OUT last (the link)
umask 022
printf 'the target of the link\n' >target.txt
chmod 755 target.txt
sha256sum target.txt >target.sum
while IFS='|' read -r name command; do
  [ -z "$name" ] && continue
  failed=0
  rm -f run/*
  ln -s ../target.txt run/link
  set -f
  # shellcheck disable=SC2206
  words=($command)
  set +f
  out=$(timeout 60 "$tarvix" "${words[@]}" 2>&1 </dev/null) || bad "$name: status $?: $out"
  [ -L run/link ] && bad "$name: the link at OUT is still a link"
  [ -f run/link ] || bad "$name: no file at OUT"
  [ "$(stat -c %a run/link)" = 644 ] || bad "$name: OUT has mode $(stat -c %a run/link), not 644"
  [ "$(stat -c %a target.txt)" = 755 ] || bad "$name: the link's target changed its mode"
  sha256sum -c --quiet target.sum >/dev/null 2>&1 || bad "$name: the link's target changed"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF
sign, a link at OUT|sign plain.pdf $sign -o run/link
encrypt, a link at OUT|encrypt plain.pdf --recipient signer.pem -o run/link
decrypt, a link at OUT|decrypt sealed.pdf $decrypt -o run/link
js, a link at OUT|js plain.pdf run.js -o run/link
js, a link at --fdf-out|js plain.pdf run.js --event Batch:Exec --fdf new.fdf --fdf-out run/link
EOF

# An OUT whose folder takes no new file: the command says which file and why, and writes
# nothing.  /sys refuses a new file to everyone, root too.
for command in "encrypt plain.pdf --recipient signer.pem" "decrypt sealed.pdf $decrypt"; do
  failed=0
  # shellcheck disable=SC2086
  out=$(timeout 20 "$tarvix" $command -o /sys/tarvix-out.pdf 2>&1); s=$?
  [ $s -eq 3 ] || bad "${command%% *} into /sys: status $s: $out"
  has "$out" "tarvix: cannot write /sys/tarvix-out.pdf: Permission denied" ||
    bad "${command%% *} into /sys: $out"
  has "$out" "host call failed" && bad "${command%% *} into /sys: a host code: $out"
  has "$out" "encrypted" && bad "${command%% *} into /sys: told as done: $out"
  [ $failed -eq 0 ] && echo "ok: ${command%% *} into a folder that takes no file"
done
sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "an input changed"
exit $fail
