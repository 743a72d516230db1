#!/bin/sh
# Remakes the format-1 store files of this folder: builds the store as of the commit whose
# writer renamed the data file and then the index file, with make-v1-store.cpp added to its
# tests, and runs that one test.  Key: "00112233445566778899AABBCCDDEEFF".
#   v1-store-earlier.dat(i): table "records", entry A (alice, "first\0secret")
#   v1-store.dat(i):         entries A and B (bob, "second secret"), the next commit
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
old=${1:-0110679}
work=$(mktemp -d)
trap 'git -C "$repo" worktree remove --force "$work/src"; rm -rf "$work"' EXIT
git -C "$repo" worktree add --detach "$work/src" "$old"
cp "$here/make-v1-store.cpp" "$work/src/Common/Kvt/RmxClientLib/Tests/MakeV1Store.cpp"
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -j6 -C "$work/build" RmxClientLibTests
V1_STORE_OUT="$here" "$work/build/Common/Kvt/RmxClientLibTests" --gtest_filter=MakeV1Store.Write
