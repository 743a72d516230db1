#!/usr/bin/env bash
# The bundle's string table and the index the build writes beside it: a bundle copied elsewhere
# starts through it, and an edited table is read as it stands, never through the index it no
# longer matches, whether the index is stale, cut or missing.  The text looked at is the
# message of the error dialog of a failed start-up (string 1990), as its picture shows it.
set -u
tarvix=$1 bundle=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVIX_HOME=$work/home
fail=0
[ -s "$bundle/Resources/strings.idx" ] || { echo "FAIL: the bundle has no string index"; fail=1; }
printf 'dialog "Error"\n    press "OK"\n' >"$work/answers.script"

# The message the error dialog shows with a copy of the bundle changed by a command run in the
# copy's Resources.
message() { # description, command
  rm -rf "$work/copy" "$work/pictures" "$TARVIX_HOME" && cp -r "$bundle" "$work/copy"
  (cd "$work/copy/Resources" && eval "$2")
  out=$("$tarvix" start -v --bundle "$work/copy" --fail TarvView:564 --script "$work/answers.script" \
    --snapshots "$work/pictures" 2>&1)
  grep -q 'dialog "Error" closes with 1' <<<"$out" || { echo "FAIL: $1: no error dialog" >&2; echo "$out" >&2; }
  grep -oE '(The security component|An edited message)[^<]*' "$work/pictures/001-Error.svg" 2>/dev/null |
    head -1 | sed 's/ *$//'
}
check() { # description, command, expected message
  got=$(message "$1" "$2")
  if [ "$got" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: shown '$got', wanted '$3'"; fail=1; fi
}

shipped="The security component could not be started."
same_size="The security component could not be st@rted."
edit_same_size="sed -i 's/^\\(1990\\tIDS_ErrContextInit\\t\\).*\$/\\1$same_size/' strings.txt"
edit_longer="sed -i 's/^\\(1990\\tIDS_ErrContextInit\\t\\).*\$/\\1An edited message./' strings.txt"
check "the copied bundle" 'true' "$shipped"
check "a text edited to the same size" "$edit_same_size" "$same_size"
check "a text edited to another size" "$edit_longer" "An edited message."
check "an earlier text lengthened" "sed -i 's/^\\(2\\tIDS_FULL_NAME\\t.*\\)\$/\\1, longer/' strings.txt" "$shipped"
check "an edited table, the index cut" "$edit_longer; truncate -s 100 strings.idx" "An edited message."
check "an edited table, no index" "$edit_longer; rm strings.idx" "An edited message."
check "the index cut" 'truncate -s 1000 strings.idx' "$shipped"
check "the index a byte short" 'truncate -s -1 strings.idx' "$shipped"
check "the index emptied" ': > strings.idx' "$shipped"
exit $fail
