#!/bin/bash
# A unit-test program run by hand, without TARVIX_HOME, leaves the user's profile alone: its
# cases (run twice) pass on fresh profiles, nothing appears under HOME, and the temporary
# folder it used is empty again when it ends.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

mkdir "$work/home" "$work/tmp"
env -u TARVIX_HOME -u XDG_CONFIG_HOME HOME="$work/home" TMPDIR="$work/tmp" \
    "$program" --gtest_repeat=2 >"$work/out" 2>&1 || { cat "$work/out"; bad "the program failed"; }
[ -z "$(ls -A "$work/home")" ] || bad "the run wrote under HOME: $(cd "$work/home" && find . | head -5)"
[ -z "$(ls -A "$work/tmp")" ] || bad "the temporary profiles are left: $(ls -A "$work/tmp")"

# With XDG_CONFIG_HOME set, its tarvix folder is not touched either.
mkdir "$work/config"
env -u TARVIX_HOME HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" \
    "$program" >"$work/out" 2>&1 || { cat "$work/out"; bad "the program failed with XDG_CONFIG_HOME"; }
[ -z "$(ls -A "$work/config")" ] || bad "the run wrote under XDG_CONFIG_HOME"

# A profile the caller names is the one the cases use.
mkdir "$work/named"
TARVIX_HOME="$work/named" "$program" --gtest_filter='*/0' >"$work/out" 2>&1 ||
    { cat "$work/out"; bad "the program failed on a named profile"; }
[ -f "$work/named/User/Security/left-by-a-case" ] || bad "the named profile was not used"

[ "$fail" = 0 ] && echo "ok"
exit "$fail"
