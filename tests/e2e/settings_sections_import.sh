#!/usr/bin/env bash
# The settings sections through tarvix prefs import, one settings file per category, each in a
# fresh profile: the file is attached to an empty document with qpdf and imported answering
# Yes; a new process then lists the shared cabinets, which must equal the category's expected
# listing (keys where their layout puts them, of their value type, beside another owner's key
# that stays; a new roaming account's key, eight hexadecimal digits drawn at random, lists as
# "<account>").  The servers' passwords are nowhere in the profile, in any form.
# Arguments: tarvix, the folder of the category files and their listings.
set -u
tarvix=$1
. "$(dirname "$0")/secret-common.sh"
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }

printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
qpdf --empty base.pdf || exit 1
cabinets="RizOre Telvor HxPKI QvkHandler Rmx Handlers"

# The shared cabinets as tarvix lists them; the random seed and lockbox identifiers, which
# differ in every run, are shown as "*".
listing() {
  for cab in $cabinets; do
    echo "[$cab]"
    "$tarvix" prefs get Security "$cab" 2>/dev/null |
      sed -E -e '/^RandomSeed \(int\)/d' -e 's/^( *LockboxId \((string|text)\)) .*/\1 */' \
        -e 's/^( +)[0-9A-F]{8} \(cab\)$/\1<account> (cab)/'
  done
}

# Per category: a file body that sets one key, and the listing line before and after it.
declare -A one_key=(
  [servers]='<TimeStampServers><Default><Name>Other</Name></Default></TimeStampServers>|  Name (text) TSA & <co>|  Name (text) Other'
  [creation]='<SignaturePreferences><General><SigningDialog><ShowReason>0</ShowReason></SigningDialog></General></SignaturePreferences>|AllowReasonWhenSigning (bool) true|AllowReasonWhenSigning (bool) false'
  [validation]='<SignatureValidation><General><ValidateOnOpen>0</ValidateOnOpen></General></SignatureValidation>|ValidateOnOpen (bool) true|ValidateOnOpen (bool) false'
  [roaming]='<RoamingIDs><General><Kerberos>HTTP@other.example</Kerberos></General></RoamingIDs>|  ServiceName (string) HTTP@sign.example|  ServiceName (string) HTTP@other.example'
  [digitalids]='<DigitalIDs><General><Default><EnrollmentURL>https://127.0.0.1:9/other</EnrollmentURL></Default></General></DigitalIDs>|DefEnrollmentURL (text) https://127.0.0.1:9/enroll|DefEnrollmentURL (text) https://127.0.0.1:9/other'
)

for category in servers creation validation roaming digitalids; do
  export TARVIX_HOME=$work/home-$category
  mkdir -p "$TARVIX_HOME" "a-$category"
  for cab in $cabinets; do
    "$tarvix" prefs set Security "$cab" Foreign "kept by another" >/dev/null || bad "$category: prefs set"
  done
  "$tarvix" start >/dev/null 2>&1 || bad "$category: tarvix start"
  cp "$data/$category.xml" "a-$category/SecuritySettings.xml"
  qpdf base.pdf --add-attachment "a-$category/SecuritySettings.xml" --key=SecuritySettings.xml -- \
    "$category.pdf" || bad "$category: qpdf --add-attachment"
  out=$("$tarvix" prefs import "$category.pdf" --script yes.script 2>&1)
  [ "$out" = "imported" ] || bad "$category: prefs import said '$out'"
  listing >"$category.listing"
  diff -u "$data/$category.listing" "$category.listing" || bad "$category: the listing differs"

  # A second file of the category that sets one key: that line alone changes, every key the
  # file leaves unset stays as the first import stored it.
  IFS='|' read -r body before after <<<"${one_key[$category]}"
  printf '<?xml version="1.0"?>\n<SecuritySettings>%s</SecuritySettings>\n' "$body" \
    >"a-$category/SecuritySettings.xml"
  qpdf base.pdf --add-attachment "a-$category/SecuritySettings.xml" --key=SecuritySettings.xml -- \
    "$category-one.pdf" || bad "$category: qpdf --add-attachment of one key"
  out=$("$tarvix" prefs import "$category-one.pdf" --script yes.script 2>&1)
  [ "$out" = "imported" ] || bad "$category: the one-key import said '$out'"
  grep -qxF -- "$before" "$category.listing" || bad "$category: no line '$before' to change"
  listing | diff -u <(awk -v b="$before" -v a="$after" '$0 == b { print a; next } { print }' "$category.listing") - ||
    bad "$category: the one-key import changed more than its key"
done

# The default time-stamp server's password went to the lockbox only: in no form in the profile.
pw='Ts-Passw0rd-9'
holds_secret "$pw" "$work/home-servers" && bad "the password is in the profile"
"$tarvix" prefs get Security HxPKI Orvane_TSPProvider/Password >/dev/null 2>&1 &&
  bad "a plain password is stored"

exit $fail
