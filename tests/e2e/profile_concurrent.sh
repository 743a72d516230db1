#!/usr/bin/env bash
# Concurrent runs on one profile keep each other's changes: two `tarvix sign --id` with
# different digital-ID files both leave their file on the profile's list, ten concurrent signings
# with ten IDs that each carry their chain list each file once, four concurrent
# `tarvix keychain add` all stay on the search list, and a signing killed at a random moment
# leaves a profile that reads, with what the finished runs wrote.
set -u
tarvix=$1 src=$2 keychains=$3
. "$src/tests/e2e/sign-common.sh"

blank_pdf plain.pdf
for who in one two three; do
  mkdir "$who" && (cd "$who" && self_signed_id "Concurrent ${who^}") || exit 1
done

ids() { "$tarvix" prefs get Security QvkHandler DigitalIDFiles 2>&1; }
sign() { # ID folder, output; status in the file "$2.status"
  "$tarvix" sign plain.pdf -o "$2" --id "$work/$1/signer.p12" --password-file "$work/$1/password" \
    >"$2.log" 2>&1
  echo $? >"$2.status"
}
listed() { has "$1" "$work/$2/signer.p12"; }

for round in 1 2 3 4 5 6 7 8 9 10; do
  failed=0
  export TARVIX_HOME=$work/profile$round
  mkdir -m 700 "$TARVIX_HOME"
  sign one a.pdf & first=$!
  sign two b.pdf & second=$!
  wait $first $second
  for out in a.pdf b.pdf; do
    [ "$(cat $out.status)" = 0 ] || bad "round $round: signing $out: $(cat $out.log)"
  done
  list=$(ids)
  listed "$list" one && listed "$list" two || bad "round $round: the list lost an ID: $list"
  [ $failed -eq 0 ] && echo "ok: round $round keeps both digital IDs"
  rm -f a.pdf* b.pdf*
done

# Ten IDs with their chains (each run changes its entry after adding it), signed with at once:
# the list holds each file once.
for n in $(seq 1 10); do
  mkdir "chain$n" && (cd "chain$n" && rooted_id "Concurrent $n") || exit 1
done
for round in 1 2; do
  failed=0
  export TARVIX_HOME=$work/ten$round
  mkdir -m 700 "$TARVIX_HOME"
  pids=()
  for n in $(seq 1 10); do sign "chain$n" "t$n.pdf" & pids+=($!); done
  wait "${pids[@]}"
  for n in $(seq 1 10); do
    [ "$(cat t$n.pdf.status)" = 0 ] || bad "ten, round $round: signing with chain$n: $(cat t$n.pdf.log)"
  done
  list=$(ids)
  for n in $(seq 1 10); do
    got=$(grep -c -F "$work/chain$n/signer.p12" <<<"$list")
    [ "$got" = 1 ] || bad "ten, round $round: chain$n is listed $got times"
  done
  entries=$(grep -c "Path" <<<"$list")
  [ "$entries" = 10 ] || bad "ten, round $round: $entries entries, not 10: $list"
  [ $failed -eq 0 ] && echo "ok: ten concurrent signings (round $round) list ten files once each"
  rm -f t*.pdf*
done

# A third run killed at a random moment: the profile still reads and holds both IDs.
export TARVIX_HOME=$work/profile1
for round in 1 2 3; do
  failed=0
  "$tarvix" sign plain.pdf -o c.pdf --id "$work/three/signer.p12" \
    --password-file "$work/three/password" >c.log 2>&1 & killed=$!
  sleep "0.$((RANDOM % 10))"
  kill -KILL $killed 2>/dev/null
  wait $killed 2>/dev/null
  list=$(ids); s=$?
  [ $s -eq 0 ] && listed "$list" one && listed "$list" two ||
    bad "killed writer $round: status $s: $list"
  leftovers=$(ls -A "$TARVIX_HOME/Preferences" | grep -v -e '\.prefs$' -e '\.prefs\.lock$')
  [ -z "$leftovers" ] || bad "killed writer $round: left in Preferences: $leftovers"
  [ $failed -eq 0 ] && echo "ok: a writer killed ($round) leaves a profile that reads"
  rm -f c.pdf*
done

# Four keychains added at once: all four on the search list.
export TARVIX_HOME=$work/keychains
mkdir -m 700 "$TARVIX_HOME"
pids=()
for n in 1 2 3 4; do
  cp "$keychains/ids.keychain" "k$n.keychain"
  "$tarvix" keychain add "k$n.keychain" >"k$n.log" 2>&1 & pids+=($!)
done
failed=0
for n in 1 2 3 4; do
  wait "${pids[$((n - 1))]}" || bad "keychain add k$n: $(cat k$n.log)"
done
list=$("$tarvix" keychain list 2>&1)
for n in 1 2 3 4; do
  has "$list" "k$n.keychain" || bad "keychain k$n.keychain is not listed: $list"
done
[ $failed -eq 0 ] && echo "ok: four concurrent keychain adds are all listed"
exit $fail
