#!/usr/bin/env bash
# The address book shared by concurrent runs and met as an odd file.  Ten concurrent
# `tarvix prefs import --identities`, each adding another root, leave all ten in the book;
# runs that read the book while another process replaces it by a rename never move it aside;
# and a table of odd books (a link to a file outside the profile, a pipe, a folder, a lock
# that cannot be taken), each with its exit status and message pinned.
# Arguments: tarvix, the source folder.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/book-common.sh"

qpdf --empty base.pdf || exit 1
for n in $(seq 0 10); do roots_pdf $n; done
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
import() { "$tarvix" prefs import "root$1.pdf" --identities --script yes.script; }

aside() { ls -A "$1/User/Security" | grep -F unreadable; }

# Ten concurrent imports on a started profile: every root is there, nothing moved aside.
for round in 1 2 3; do
  failed=0
  export TARVIX_HOME=$work/ten$round
  mkdir -m 700 "$TARVIX_HOME"
  import 0 >/dev/null 2>&1 || bad "round $round: the first import failed"
  pids=()
  for n in $(seq 1 10); do import $n >"i$n.log" 2>&1 & pids+=($!); done
  for n in $(seq 1 10); do
    wait "${pids[$((n - 1))]}" || bad "round $round: import $n: $(cat i$n.log)"
  done
  got=$(roots "$TARVIX_HOME/User/Security/addressbook.tarvdata")
  [ "$got" = "$(printf 'Root %s\n' $(seq 0 10))" ] ||
    bad "round $round: the book holds: $got"
  [ -z "$(aside "$TARVIX_HOME")" ] || bad "round $round: moved aside: $(aside "$TARVIX_HOME")"
  [ $failed -eq 0 ] && echo "ok: ten concurrent imports (round $round) keep every root"
done

# Runs that read the book while another process replaces it, whole, by a rename.
failed=0
export TARVIX_HOME=$work/ten1
book=$TARVIX_HOME/User/Security/addressbook.tarvdata
(
  for i in $(seq 1 200); do
    cp -p "$book" "$book.copy" && mv "$book.copy" "$book"
    sleep 0.01
  done
) & replacer=$!
for i in 1 2 3 4 5 6; do
  out=$(import 3 2>&1) || bad "read $i while replaced: $out"
done
kill $replacer 2>/dev/null
wait $replacer 2>/dev/null
[ -z "$(aside "$TARVIX_HOME")" ] || bad "a replaced book was moved aside: $(aside "$TARVIX_HOME")"
[ $failed -eq 0 ] && echo "ok: a book replaced while it is read is read again, never moved aside"

# Odd books: NAME, how to make it (in the security folder), the exit status, the message.
fresh() {
  export TARVIX_HOME=$work/odd-$1
  mkdir -m 700 "$TARVIX_HOME"
  import 0 >/dev/null 2>&1 || bad "$1: the first import failed"
  sec=$TARVIX_HOME/User/Security
}
check_odd() { # name, status wanted, message wanted (a part of stderr)
  local out rc
  out=$(cd "$sec" && timeout 120 "$tarvix" prefs import "$work/root5.pdf" --identities \
    --script "$work/yes.script" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq "$2" ] || bad "$1: status $rc, not $2: $out"
  has "$out" "$3" || bad "$1: said '$out', not '$3'"
  [ -z "$(aside "$TARVIX_HOME")" ] || bad "$1: moved aside: $(aside "$TARVIX_HOME")"
}

failed=0
fresh fifo
rm "$sec/addressbook.tarvdata" && mkfifo "$sec/addressbook.tarvdata"
check_odd fifo 1 "The trusted identities could not be read: $sec/addressbook.tarvdata: it is not a regular file"
[ $failed -eq 0 ] && echo "ok: a pipe as the book is refused, naming it"

failed=0
fresh folder
rm "$sec/addressbook.tarvdata" && mkdir "$sec/addressbook.tarvdata"
check_odd folder 1 "The trusted identities could not be read: $sec/addressbook.tarvdata: it is not a regular file"
[ $failed -eq 0 ] && echo "ok: a folder as the book is refused, naming it"

failed=0
fresh lock
rm -f "$sec/.addressbook.tarvdata.lock" && mkdir "$sec/.addressbook.tarvdata.lock"
check_odd lock 1 "the lock $sec/.addressbook.tarvdata.lock could not be taken: Is a directory"
[ $failed -eq 0 ] && echo "ok: a lock that cannot be taken refuses the change, naming it"

# A link at the book's path: replaced by the book, the file it named untouched; the book is
# private whatever the umask.
failed=0
fresh link
printf 'outside\n' >"$work/outside.txt"
cp "$sec/addressbook.tarvdata" "$work/outside-book"
rm "$sec/addressbook.tarvdata" && ln -s "$work/outside-book" "$sec/addressbook.tarvdata"
(umask 022 && import 6 >/dev/null 2>&1) || bad "link: the import failed"
[ -L "$sec/addressbook.tarvdata" ] && bad "link: the link is still there"
[ "$(roots "$work/outside-book")" = "Root 0" ] || bad "link: the file the link named changed"
[ "$(roots "$sec/addressbook.tarvdata")" = "$(printf 'Root 0\nRoot 6')" ] ||
  bad "link: the book holds $(roots "$sec/addressbook.tarvdata")"
[ "$(stat -c %a "$sec/addressbook.tarvdata")" = 600 ] ||
  bad "link: the book is $(stat -c %a "$sec/addressbook.tarvdata")"
[ $failed -eq 0 ] && echo "ok: a link at the book is replaced, never written through; the book is 0600"

# A time-stamp server imported again with a new password: the old one is in no profile file,
# and the preference names one lockbox entry.
failed=0
export TARVIX_HOME=$work/reimport
mkdir -m 700 "$TARVIX_HOME"
for pass in Old-Pass-Word-4711 New-Pass-Word-0815; do
  mkdir -p "tss-$pass" && printf '<?xml version="1.0"?><SecuritySettings><TimeStampServers><Default><Name>N</Name><URL>http://127.0.0.1:9/</URL><User>dave</User><Password>%s</Password></Default></TimeStampServers></SecuritySettings>' \
    "$pass" >"tss-$pass/SecuritySettings.xml"
  qpdf base.pdf --add-attachment "tss-$pass/SecuritySettings.xml" --key=SecuritySettings.xml -- "tss-$pass.pdf" ||
    bad "reimport: qpdf"
  out=$("$tarvix" prefs import "tss-$pass.pdf" --script yes.script 2>&1) || bad "reimport $pass: $out"
done
grep -rla "Old-Pass-Word-4711" "$TARVIX_HOME" && bad "reimport: the old password is in a profile file"
ids=$("$tarvix" prefs get Security HxPKI Orvane_TSPProvider 2>&1 | grep -c LockboxId)
[ "$ids" = 1 ] || bad "reimport: $ids lockbox identifiers"
[ $failed -eq 0 ] && echo "ok: a password imported again leaves no trace of the old one"

exit $fail
