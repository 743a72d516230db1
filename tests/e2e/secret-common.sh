# Sourced by the scripts that check a secret is kept nowhere.  holds_secret SECRET PATH...
# succeeds, naming each file on stderr, when a file under the paths holds SECRET as it is, as
# UTF-16 in either byte order, as the hex of either (the preference file's form of a text),
# escaped, or in Base64.  Paths that do not exist are skipped.
holds_secret() {
  local secret=$1 out
  shift
  out=$(/usr/bin/python3 "$src/tests/support/secret-find.py" "$secret" "$@")
  local s=$?
  [ $s -eq 2 ] && { echo "holds_secret: usage" >&2; return 0; }
  [ -n "$out" ] && printf '%s\n' "$out" >&2
  return $s
}
