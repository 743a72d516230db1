# Sourced by the scripts that check a secret is kept nowhere.  holds_secret SECRET PATH...
# succeeds, naming each file on stderr, when a file under the paths holds SECRET as it is, as
# UTF-16 in either byte order, as the hex of any of those (the preference file's form of a
# text), escaped as a name, or in Base64.  Paths that do not exist are skipped; an output can
# be checked as <(printf %s "$out").
secret_find=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/secret-find.py
holds_secret() {
  local secret=$1 out s
  shift
  out=$(/usr/bin/python3 "$secret_find" "$secret" "$@")
  s=$?
  [ $s -eq 2 ] && { echo "holds_secret: cannot check" >&2; return 0; }
  [ -n "$out" ] && printf 'holds_secret: %s\n' "$out" >&2
  return $s
}
