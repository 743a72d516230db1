#!/usr/bin/env bash
# The address book is read once per run: strace of `tarvix verify` of a document signed with a
# chain (every certificate of it looked up in the book) opens the book's file once, and the
# verdict is the one the run without strace gave.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
rooted_id "Reads"
"$tarvix" sign "$src/RizOre/core/Tests/testdata/form.pdf" -o signed.pdf --id signer.p12 \
  --password-file password >sign.log 2>&1 || { cat sign.log; bad "tarvix sign"; exit 1; }
book=$TARVIX_HOME/User/Security/addressbook.tarvdata
"$tarvix" verify signed.pdf --trust root.pem >plain.out 2>&1
plain=$?
[ -f "$book" ] || bad "verify left no address book at $book"
# The leak checker of a sanitized build cannot run under ptrace: it is off for the traced run.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  strace -f -e trace=openat,open -o verify.trace "$tarvix" verify signed.pdf --trust root.pem \
  >traced.out 2>&1
traced=$?
[ "$traced" = "$plain" ] && cmp -s plain.out traced.out ||
  bad "verify under strace said ($traced) $(cat traced.out), not ($plain) $(cat plain.out)"
opens=$(grep -c "/addressbook\.tarvdata\"" verify.trace)
[ "$opens" = 1 ] || bad "verify opened the address book $opens times, not once:
$(grep addressbook verify.trace)"
exit $fail
