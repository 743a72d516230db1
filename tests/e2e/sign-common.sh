# Sourced by the tarvix sign scripts after `tarvix=$1 src=$2`: a fresh profile and working
# folder (removed on exit, the shell left in the working folder), and the failure helpers.
# bad also sets failed, which a script clears before a case to tell whether that case passed.
PY=/usr/bin/python3
export TARVIX_HOME=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME" "$work"' EXIT
fail=0
failed=0
bad() { echo "FAIL: $*"; fail=1; failed=1; }
has() { [ "${1#*"$2"}" != "$1" ]; }
cd "$work" || exit 1
