#!/bin/sh
# Makes the two built-in root certificates of the signature layer and writes them, with their
# flag and mask words, as BuiltInRoots.inc beside this script.  The keys are thrown away.
# Run from anywhere: sh make-builtin-roots.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_root() { # name subject days
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/$1.key" -subj "$2" -days "$3" \
        -sha256 -set_serial 1 \
        -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -outform DER -out "$work/$1.der" 2>/dev/null
}
make_root root0 "/C=US/O=Orvane Systems Incorporated/OU=Orvane Trust Services/CN=Orvane Root CA" 7300
make_root root1 "/C=US/O=Orvane Systems Incorporated/OU=Orvane Trust Services/CN=Orvane Document Root CA" 7300
{
    echo "// Written by make-builtin-roots.sh: {certificate, length, flag word, mask word}."
    for r in root0 root1; do
        echo "const uint8_t k${r}[] = {"
        od -An -v -tx1 "$work/$r.der" | sed 's/ *\([0-9a-f][0-9a-f]\)/0x\1, /g; s/^/    /; s/ *$//'
        echo "};"
    done
    echo "const BuiltInRootRow kBuiltInRoots[2] = {"
    echo "    {kroot0, sizeof kroot0, 0x00000001, 0x0000000F},"
    echo "    {kroot1, sizeof kroot1, 0x00000002, 0x000000F0},"
    echo "};"
} > "$here/BuiltInRoots.inc"
