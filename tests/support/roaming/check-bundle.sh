#!/bin/sh
# The bundle's packaging: the plug-in exports its entry alone, needs the roaming client's
# SOAP bindings as "$ORIGIN/libqvkline_soap.so" (beside it, looked for nowhere else) and has no
# search path of its own, has no text relocations and links no static gSOAP runtime; a copy of
# the whole bundle folder moved elsewhere still starts, with the companion beside it.
# usage: check-bundle.sh TARVIX BUNDLE_DIR
set -eu
tarvix=$1
bundle=$2
lib=$bundle/qvkline.so
fail() { echo "check-bundle: $*" >&2; exit 1; }

exports=$(nm -D --defined-only "$lib" | awk '{print $3}')
[ "$exports" = "TarvPluginMain" ] || fail "exports: $exports"
readelf -d "$lib" | grep -q 'NEEDED.*\[\$ORIGIN/libqvkline_soap.so\]' ||
    fail "the companion is not needed as \$ORIGIN/libqvkline_soap.so"
if readelf -d "$lib" | grep -qE 'RUNPATH|RPATH'; then fail "a search path: $(readelf -d "$lib" | grep -E 'RUNPATH|RPATH')"; fi
[ -f "$bundle/libqvkline_soap.so" ] || fail "companion missing from the bundle folder"
for f in "$lib" "$bundle/libqvkline_soap.so"; do
    if readelf -d "$f" | grep -q TEXTREL; then fail "TEXTREL in $f"; fi
done
# The static runtime defines soap_init1 and friends in the image itself.
if nm "$bundle/libqvkline_soap.so" | grep -q ' T soap_init1'; then fail "static gSOAP linked"; fi
readelf -d "$bundle/libqvkline_soap.so" | grep -q 'NEEDED.*libgsoap++-2.8.124.so' ||
    fail "shared gSOAP runtime not needed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$bundle" "$work/Moved.tarvplugin"
mkdir "$work/home"
TARVIX_HOME=$work/home "$tarvix" start -v --bundle "$work/Moved.tarvplugin" >"$work/out" 2>&1 ||
    { cat "$work/out" >&2; fail "the moved bundle does not start"; }
# The companion is opened once, from the moved folder.  The leak checker of a sanitized build
# cannot run under ptrace: it is off for the traced run.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TARVIX_HOME=$work/home \
    strace -f -e trace=openat -o "$work/trace" "$tarvix" start --bundle "$work/Moved.tarvplugin" \
    >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "the moved bundle does not start under strace"; }
opened=$(grep -c 'libqvkline_soap.so' "$work/trace" || true)
grep -q "\"$work/Moved.tarvplugin/libqvkline_soap.so\", .* = [0-9]" "$work/trace" && [ "$opened" -eq 1 ] ||
    { grep 'libqvkline_soap' "$work/trace" >&2; fail "the companion was not opened once, beside the moved plug-in"; }
echo "bundle ok"
