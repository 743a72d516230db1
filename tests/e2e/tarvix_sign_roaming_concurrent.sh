#!/usr/bin/env bash
# Two first logins at the same time to one roaming test peer on one profile without accounts (two
# `tarvix sign --id rc:URL --user alice` started together), five rounds: both sign, the
# profile keeps one account of alice at the server, and a third signing without --user signs
# with its stored login.
set -u
tarvix=$1 src=$2 nsmap=$3
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/roaming-common.sh"
start_peer
blank_pdf in.pdf

for round in 1 2 3 4 5; do
  failed=0
  export TARVIX_HOME=$work/home-$round
  mkdir -p "$TARVIX_HOME"
  # The profile's other files first (the plug-in's first start makes them): only the accounts
  # are made by the two at once.
  "$tarvix" start >start.log 2>&1 || bad "round $round: the first start: $(cat start.log)"
  "$tarvix" sign in.pdf -o "a$round.pdf" --id "rc:$url" --user alice --password-env PW >a.log 2>&1 &
  first=$!
  "$tarvix" sign in.pdf -o "b$round.pdf" --id "rc:$url" --user alice --password-env PW >b.log 2>&1 &
  second=$!
  wait $first || bad "round $round: the first login: $(cat a.log)"
  wait $second || bad "round $round: the second login: $(cat b.log)"
  accounts=$("$tarvix" prefs get Security QvkHandler RCV2 2>&1 | grep -c "ServerURL (text) $url")
  [ "$accounts" = 1 ] || bad "round $round: $accounts accounts: $("$tarvix" prefs get Security QvkHandler RCV2 2>&1)"
  out=$("$tarvix" sign in.pdf -o "c$round.pdf" --id "rc:$url" 2>&1) || bad "round $round: the third signing: $out"
  [ -e "c$round.pdf" ] || bad "round $round: the third signing wrote nothing"
  [ $failed -eq 0 ] && echo "ok: round $round keeps one account and its login"
done
exit $fail
