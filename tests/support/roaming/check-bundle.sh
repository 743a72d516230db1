#!/bin/sh
# The bundle's packaging: the plug-in exports its entry alone, finds the roaming client's
# SOAP bindings beside it through RUNPATH $ORIGIN, has no text relocations and links no
# static gSOAP runtime; a copy of the whole bundle folder moved elsewhere still starts.
# usage: check-bundle.sh TARVIX BUNDLE_DIR
set -eu
tarvix=$1
bundle=$2
lib=$bundle/qvkline.so
fail() { echo "check-bundle: $*" >&2; exit 1; }

exports=$(nm -D --defined-only "$lib" | awk '{print $3}')
[ "$exports" = "TarvPluginMain" ] || fail "exports: $exports"
readelf -d "$lib" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || fail "no RUNPATH \$ORIGIN"
readelf -d "$lib" | grep -q 'NEEDED.*libqvkline_soap.so' || fail "companion not needed"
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
echo "bundle ok"
