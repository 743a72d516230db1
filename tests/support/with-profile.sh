#!/bin/sh
# Runs a test program (one of its cases, under CTest) in a fresh folder of its own: the
# profile (TARVIX_HOME) and the temporary folder (TMPDIR, and TEST_TMPDIR for GoogleTest) are
# new and empty, so that cases running at the same time share nothing.  The folder is removed
# when the program ends.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tarv-test-XXXXXX") || exit 1
mkdir "$root/profile" "$root/tmp" || exit 1
TARVIX_HOME=$root/profile TMPDIR=$root/tmp TEST_TMPDIR=$root/tmp "$@"
rc=$?
rm -rf "$root"
exit "$rc"
