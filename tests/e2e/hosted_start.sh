#!/bin/bash
# tarvix start runs the hosted-meeting sub-plug-in's start-up and unload; the meeting command
# is not registered.
set -u
tarvix=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$(TARVIX_HOME="$home" "$tarvix" start -v) || { echo "$out"; echo "tarvix start failed"; exit 1; }
echo "$out"
if grep -q PopulateMeetingLoginFields <<< "$out"; then
    echo "the meeting command is registered"
    exit 1
fi
grep -q '^unload:' <<< "$out" || { echo "no unload step"; exit 1; }
