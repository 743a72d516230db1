#!/usr/bin/env bash
# Runs killed right after each step of a store's write of more than one step
# (TARVIX_STOP_AFTER=WRITE:STEP): the settings install (its record, its lockbox entries, its
# preferences), the first lockbox (its key, its index, its data), the address book and a
# soft-token wallet; and an install stopped while another process, paused, waits to finish it.  One row
# per step: the run dies by SIGKILL, then a normal run finds the profile whole, in the state
# before or after the write, as pinned; no file is moved aside and no install record stays.  A
# login that the preferences name answers with its password (the time-stamp server on loopback
# grants it); the lockbox entries an interrupted install had stored answer no more, nor does a
# login replaced by another password, which is in no profile file either.
# Arguments: tarvix, the source tree.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/login-tsa-common.sh"
. "$src/tests/e2e/book-common.sh"
tsa=
trap 'kill $tsa 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT

self_signed_id "Crash Point Signer"
blank_pdf plain.pdf
start_login_tsa stamper "Right Pass 7"

printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
qpdf --empty base.pdf || exit 1
# server.pdf NAME PASSWORD: settings carrying the default time-stamp server with that login.
server_pdf() {
  mkdir -p "s-$1" && printf '<?xml version="1.0"?>\n<SecuritySettings><TimeStampServers><Default><Name>%s</Name><URL>http://127.0.0.1:%s/</URL><AuthRequired>1</AuthRequired><User>stamper</User><Password>%s</Password></Default></TimeStampServers></SecuritySettings>\n' \
    "$1" "$port" "$2" >"s-$1/SecuritySettings.xml" &&
    qpdf base.pdf --add-attachment "s-$1/SecuritySettings.xml" --key=SecuritySettings.xml -- "$1.pdf" ||
    bad "the settings of $1"
}
server_pdf right "Right Pass 7"
server_pdf wrong "Wrong Pass 0"
for n in 1 2; do roots_pdf $n; done
import() { "$tarvix" prefs import "$@" --script yes.script; }

# The profiles the rows start from, made in place (the lockbox's key is bound to the
# profile's path): started; with a first lockbox entry (the wrong login); with a book of one
# root.
prepare() {
  mkdir -m 700 "$TARVIX_HOME" && "$tarvix" start >/dev/null 2>&1 || bad "tarvix start"
  case $1 in
  keyed) import wrong.pdf >/dev/null 2>&1 || bad "the first login" ;;
  booked) import root1.pdf --identities >/dev/null 2>&1 || bad "the first root" ;;
  esac
}
sec() { echo "$TARVIX_HOME/User/Security"; }
prefs_file=Preferences/Security.prefs

# The name of the login the default server's preference holds now: right, wrong or none.
login() {
  : >"$work/tsa/logins.log"
  rm -f out.pdf
  "$tarvix" prefs get Security HxPKI Orvane_TSPProvider/LockboxId >/dev/null 2>&1 || { echo none; return; }
  "$tarvix" sign plain.pdf -o out.pdf --id signer.p12 --password-file password --format 2 >sign.log 2>&1
  if has "$(cat "$work/tsa/logins.log")" "granted stamper"; then echo right; else echo wrong; fi
}
# Points the default server's preference at lockbox entry $1.
point_at() {
  local hex
  hex=$(printf %s "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  sed -i "s/^\( *string :LockboxId x\).*/\1$hex/" "$TARVIX_HOME/$prefs_file"
}
# Files moved aside in the security folder or the preferences.
aside() {
  ls -A "$(sec)" "$TARVIX_HOME/Preferences" 2>/dev/null |
    grep -E 'unreadable|aside|^lb\.dat.' | grep -v -E '^lb\.dat(i|\.lock)$'
}

# WRITE:STEP | the profile it starts from | the command | what the next run finds.
# A state is a login (right, wrong, none) or the roots of the book.
while IFS='|' read -r point from what want; do
  [ -z "$point" ] && continue
  failed=0
  export TARVIX_HOME=$work/row-${point/:/-}
  prepare "$from"
  TARVIX_STOP_AFTER=$point $what >/dev/null 2>&1
  s=$?
  [ $s -eq 137 ] || bad "$point: the run was not stopped there (status $s)"
  # The entries the interrupted install had recorded, to ask for after the next run.
  recorded=$(sed -n 's/^entry\t//p' "$(sec)/SettingsInstall.pending" 2>/dev/null)
  out=$("$tarvix" start 2>&1) || bad "$point: the next run: $out"
  [ -e "$(sec)/SettingsInstall.pending" ] && bad "$point: the install record stayed"
  [ -z "$(aside)" ] || bad "$point: moved aside: $(aside)"
  if [ "${want#Root}" != "$want" ]; then
    got=$(roots "$(sec)/addressbook.tarvdata" | paste -sd, -)
  else
    got=$(login)
    # What the install had stored and did not name is gone: the preference pointed at it
    # gets no login through.
    if [ "$got" != right ]; then
      for id in $recorded; do
        point_at "$id"
        [ "$(login)" = right ] && bad "$point: the entry $id still answers with the password"
      done
    fi
  fi
  [ "$got" = "$want" ] || bad "$point: the next run found '$got', not '$want'"
  # And the profile takes the write again, whole.
  if [ "${want#Root}" = "$want" ]; then
    out=$(import right.pdf 2>&1) || bad "$point: the import again: $out"
    [ "$(login)" = right ] || bad "$point: the login imported again does not answer"
  fi
  [ $failed -eq 0 ] && echo "ok: stopped after $point, the next run finds $want"
done <<ROWS
settings-install:1|keyed|import right.pdf|wrong
settings-install:2|keyed|import right.pdf|wrong
settings-install:3|keyed|import right.pdf|right
store-create:1|base|import right.pdf|none
store-create:2|base|import right.pdf|none
store-create:3|base|import right.pdf|none
address-book:1|booked|import root2.pdf --identities|Root 1,Root 2
ROWS

# An install stopped by another process's finisher that had read the preferences before the
# stopped install committed them (it waits, paused, before its own install's lock): it judges
# by the preferences as they are under the lock.  Stopped after its preferences, the stopped
# install's login stays and is named; stopped before them, its entries are gone.  The
# finisher's own import (a list server) is there either way.
mkdir -p s-listed && printf '<?xml version="1.0"?>\n<SecuritySettings><TimeStampServers><Servers><Server><ImportAction>1</ImportAction><Name>Listed Late</Name><URL>http://127.0.0.1:9/late</URL></Server></Servers></TimeStampServers></SecuritySettings>\n' \
  >s-listed/SecuritySettings.xml &&
  qpdf base.pdf --add-attachment s-listed/SecuritySettings.xml --key=SecuritySettings.xml -- listed.pdf ||
  bad "the settings of the list server"
# Waits until process $1 has stopped itself; false when it ended or took too long.
stopped() {
  local n
  for n in $(seq 1 600); do
    case $(ps -o stat= -p "$1" 2>/dev/null) in
    T*) return 0 ;;
    '') return 1 ;;
    esac
    sleep 0.1
  done
  return 1
}
while IFS='|' read -r point want; do
  [ -z "$point" ] && continue
  failed=0
  export TARVIX_HOME=$work/late-${point/:/-}
  prepare keyed
  TARVIX_PAUSE_AFTER=settings-install:0 "$tarvix" prefs import listed.pdf --script yes.script \
    >late.log 2>&1 &
  late=$!
  stopped $late || bad "$point: the finisher did not pause before its install"
  TARVIX_STOP_AFTER=$point import right.pdf >/dev/null 2>&1
  s=$?
  [ $s -eq 137 ] || bad "$point: the run was not stopped there (status $s)"
  recorded=$(sed -n 's/^entry\t//p' "$(sec)/SettingsInstall.pending" 2>/dev/null)
  [ -n "$recorded" ] || bad "$point: the stopped install left no record"
  kill -CONT $late
  wait $late || bad "$point: the finisher's import failed: $(cat late.log)"
  [ -e "$(sec)/SettingsInstall.pending" ] && bad "$point: the install record stayed"
  [ -z "$(aside)" ] || bad "$point: moved aside: $(aside)"
  has "$("$tarvix" prefs get Security QvkHandler TimeStampServers 2>&1)" "Listed Late" ||
    bad "$point: the finisher's server is not listed"
  named=$("$tarvix" prefs get Security HxPKI Orvane_TSPProvider/LockboxId 2>/dev/null)
  got=$(login)
  [ "$got" = "$want" ] || bad "$point: the finisher left '$got', not '$want'"
  if [ "$want" = right ]; then
    grep -qxF "$named" <<<"$recorded" || bad "$point: the login kept is not the one recorded"
  else
    for id in $recorded; do
      point_at "$id"
      [ "$(login)" = right ] && bad "$point: the entry $id still answers with the password"
    done
  fi
  [ $failed -eq 0 ] && echo "ok: stopped after $point, a finisher that read before finds $want"
done <<ROWS
settings-install:3|right
settings-install:2|wrong
ROWS

# A soft-token ID (an ArcotID wallet) stored by a settings import (tarvix js, the file
# certified), the run killed after each step of the wallet file's save, in a fresh profile and
# over the wallet stored before: the ArcotID folder then holds nothing before the rename, and
# after it (or over the stored wallet) the one wallet, whole (the imported bytes, mode 0600)
# and nothing beside it; the import again leaves it so.
export HOME=$work
cp "$src/Common/ArcotCrypto/Tests/testdata/bob-1025.aid" bob.aid
# Certified in a profile of its own (without the rows' default time-stamp server).
$PY "$src/tests/e2e/settings/make-settings-file.py" bob.aid arcot-plain.pdf &&
  mkdir -m 700 certifier && TARVIX_HOME=$work/certifier "$tarvix" sign arcot-plain.pdf -o arcot.pdf --id signer.p12 --password-file password \
    --certify 2 >certify.log 2>&1 || bad "the settings file of the wallet: $(cat certify.log)"
echo 'console.println("installed " + security.importSettings(this, "arcot.pdf", true));' >arcot.js
printf 'dialog "rtkImportSecuritySettingsDigitalIDs"\n    press 1\nalert "not trusted"\n    press 1\nalert "install the settings anyway"\n    press 1\n' \
  >arcot.script
store_wallet() { "$tarvix" js arcot.pdf arcot.js --script arcot.script; }
# The ArcotID folder's entries, and "whole" when it holds just the imported wallet, mode 0600.
wallet_state() {
  local dir=$TARVIX_HOME/User/Documents/ArcotIDs files
  files=$(ls -A "$dir" 2>/dev/null)
  if [ -z "$files" ]; then echo none; return; fi
  if [ "$(echo "$files" | grep -c .)" = 1 ] && cmp -s "$dir/$files" bob.aid &&
    [ "$(stat -c %a "$dir/$files")" = 600 ]; then
    echo whole
  else
    echo "$files"
  fi
}
while IFS='|' read -r point from want; do
  [ -z "$point" ] && continue
  failed=0
  export TARVIX_HOME=$work/wallet-${point/:/-}-$from
  prepare base
  if [ "$from" = stored ]; then
    out=$(store_wallet 2>&1) || bad "$point: the first wallet: $out"
  fi
  TARVIX_STOP_AFTER=$point store_wallet >/dev/null 2>&1
  s=$?
  [ $s -eq 137 ] || bad "$point: the run was not stopped there (status $s)"
  out=$("$tarvix" start 2>&1) || bad "$point: the next run: $out"
  got=$(wallet_state)
  [ "$got" = "$want" ] || bad "$point: the next run found '$got', not '$want'"
  out=$(store_wallet 2>&1) && has "$out" "installed 1" || bad "$point: the import again: $out"
  got=$(wallet_state)
  [ "$got" = whole ] || bad "$point: the import again left '$got'"
  [ $failed -eq 0 ] && echo "ok: stopped after $point ($from), the next run finds the wallet $want"
done <<ROWS
wallet-save:1|base|none
wallet-save:1|stored|whole
wallet-save:2|base|whole
wallet-save:2|stored|whole
ROWS

# A login imported again with another password: the old one is in no profile file, and its
# entry, named again by the preference, answers no more.
failed=0
export TARVIX_HOME=$work/replaced
prepare base
import right.pdf >/dev/null 2>&1 || bad "replaced: the first import"
old=$("$tarvix" prefs get Security HxPKI Orvane_TSPProvider/LockboxId 2>/dev/null)
[ -n "$old" ] || bad "replaced: no lockbox entry named"
import wrong.pdf >/dev/null 2>&1 || bad "replaced: the second import"
holds_secret "Right Pass 7" "$TARVIX_HOME" && bad "replaced: the old password is in a profile file"
point_at "$old"
[ "$(login)" = right ] && bad "replaced: the old entry still answers with the old password"
[ $failed -eq 0 ] && echo "ok: a replaced login answers no more and is in no profile file"
exit $fail
