#!/usr/bin/env bash
# The shared secret checker can fail: a secret tarvix prefs set writes into the profile (a text,
# kept as UTF-16BE hex, which plain grep cannot see) is found, and so is each other form a
# store could write it in; a profile without it and another secret are not.
set -u
tarvix=$1
src=$2
. "$(dirname "$0")/secret-common.sh"
work=$(mktemp -d /tmp/tarvix-secret-check-XXXXXX)
trap 'rm -rf "$work"' EXIT
export TARVIX_HOME=$work/home
mkdir -p "$TARVIX_HOME"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

secret='Pr3fs-Pässword'
"$tarvix" prefs set Security Main CheckedPass "$secret" || bad "tarvix prefs set failed"
[ "$("$tarvix" prefs get Security Main CheckedPass)" = "$secret" ] || bad "the value did not read back"
grep -rqaF -- "$secret" "$TARVIX_HOME" && echo "note: the store wrote the text as it is"
holds_secret "$secret" "$TARVIX_HOME" 2>/dev/null || bad "the stored secret was not found"
holds_secret "Other-Secret-1" "$TARVIX_HOME" 2>/dev/null && bad "a secret never stored was found"
holds_secret "$secret" "$work/missing" 2>/dev/null && bad "a missing folder holds the secret"

# Each form, written between other bytes, at each Base64 alignment.
while IFS='|' read -r form make; do
  [ -n "$form" ] || continue
  rm -rf "$work/forms"; mkdir -p "$work/forms/sub"
  printf %s "$secret" | eval "$make" >"$work/forms/sub/f" || bad "$form: cannot be made"
  holds_secret "$secret" "$work/forms" 2>/dev/null || bad "$form: not found"
  holds_secret "$secret" "$work/forms/sub/f" 2>/dev/null || bad "$form: not found in the file"
done <<'CASES'
plain|sed 's/^/<</;s/$/>>/'
UTF-16LE|iconv -f UTF-8 -t UTF-16LE
UTF-16BE|iconv -f UTF-8 -t UTF-16BE
UTF-8 hex|xxd -p -c 256 | tr a-f A-F
UTF-16BE hex|iconv -f UTF-8 -t UTF-16BE | xxd -p -c 256
UTF-16LE hex|iconv -f UTF-8 -t UTF-16LE | xxd -p -c 256 | tr a-f A-F
Base64|base64 -w0
Base64 after one byte|{ printf A; cat; } | base64 -w0
Base64 after two bytes|{ printf AB; cat; } | base64 -w0
CASES

exit $fail
