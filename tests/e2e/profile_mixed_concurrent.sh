#!/usr/bin/env bash
# Ten processes, five rounds each, at once on one started profile, each round another of:
# a trusted-identity import (prefs import --identities, a root of its own), a settings import
# (a list time-stamp server of its own and the default server with its login), a signing with
# a digital ID of its own (which adds the ID to the profile's list).  Afterwards every run has
# succeeded, every root, server and ID of every process is there, nothing was moved aside, and
# the default server's login answers (a time-stamp server on loopback grants it).
# Arguments: tarvix, the source tree.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/book-common.sh"
. "$src/tests/e2e/login-tsa-common.sh"
tsa=
trap 'kill $tsa 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
start_login_tsa stamper "Mixed Pass 3"

procs=10 rounds=5
qpdf --empty base.pdf || exit 1
blank_pdf plain.pdf
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
for p in $(seq 1 $procs); do
  mkdir "id$p" && (cd "id$p" && self_signed_id "Mixed $p") || exit 1
  for r in $(seq 1 $rounds); do
    roots_pdf "$p$r"
    mkdir -p "s$p$r" && printf '<?xml version="1.0"?><SecuritySettings><TimeStampServers><Default><Name>Mixed TSA</Name><URL>http://127.0.0.1:%s/</URL><AuthRequired>1</AuthRequired><User>stamper</User><Password>Mixed Pass 3</Password></Default><Servers><Server><ImportAction>1</ImportAction><Name>Server %s</Name><URL>http://127.0.0.1:9/%s</URL></Server></Servers></TimeStampServers></SecuritySettings>' \
      "$port" "$p$r" "$p$r" >"s$p$r/SecuritySettings.xml" &&
      qpdf base.pdf --add-attachment "s$p$r/SecuritySettings.xml" --key=SecuritySettings.xml -- "server$p$r.pdf" ||
      bad "the settings of $p$r"
  done
done
# What round r of process p does: 0 an identity, 1 a server, 2 a signing.
kind() { echo $((($1 + $2) % 3)); }
run() { # process: its rounds, one after another; a failure is written to fail-$p
  local p=$1 r
  for r in $(seq 1 $rounds); do
    case $(kind $p $r) in
    0) "$tarvix" prefs import "root$p$r.pdf" --identities --script yes.script ;;
    1) "$tarvix" prefs import "server$p$r.pdf" --script yes.script ;;
    2) "$tarvix" sign plain.pdf -o "out$p$r.pdf" --id "$work/id$p/signer.p12" \
         --password-file "$work/id$p/password" ;;
    esac >"log$p$r" 2>&1 || echo "process $p round $r: $(cat "log$p$r")" >>"fail-$p"
  done
}

"$tarvix" start >/dev/null 2>&1 || bad "tarvix start"
pids=()
for p in $(seq 1 $procs); do run $p & pids+=($!); done
wait "${pids[@]}"
for p in $(seq 1 $procs); do [ -e "fail-$p" ] && bad "$(cat "fail-$p")"; done

sec=$TARVIX_HOME/User/Security
book=$(roots "$sec/addressbook.tarvdata")
servers=$("$tarvix" prefs get Security QvkHandler TimeStampServers 2>&1)
ids=$("$tarvix" prefs get Security QvkHandler DigitalIDFiles 2>&1)
for p in $(seq 1 $procs); do
  for r in $(seq 1 $rounds); do
    case $(kind $p $r) in
    0) grep -qx "Root $p$r" <<<"$book" || bad "the book lost Root $p$r" ;;
    1) has "$servers" "Server $p$r" || bad "the server list lost Server $p$r" ;;
    2) has "$ids" "$work/id$p/signer.p12" || bad "the ID list lost id$p" ;;
    esac
  done
done
aside=$(find "$TARVIX_HOME" -name '*unreadable*' -o -name '*aside*')
[ -z "$aside" ] || bad "moved aside: $aside"
: >"$work/tsa/logins.log"
out=$("$tarvix" sign plain.pdf -o last.pdf --id "$work/id1/signer.p12" --password-file "$work/id1/password" --format 2 2>&1) ||
  bad "signing with the stored login: $out"
has "$(cat "$work/tsa/logins.log")" "granted stamper" || bad "the stored login was not granted: $(cat "$work/tsa/logins.log")"
[ $fail -eq 0 ] && echo "ok: $procs processes, $rounds rounds each, keep every entry"
exit $fail
