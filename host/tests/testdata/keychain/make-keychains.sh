#!/bin/sh
# Makes the keychain fixtures with openssl (and python3-asn1crypto to join PKCS#12 files),
# offline.  Run from anywhere; writes here.
#   ca.der            "Keychain Test CA", a self-signed CA
#   signer.der        "Keychain Signer": keyUsage digitalSignature, nonRepudiation
#   decrypter.der     "Keychain Decrypter": keyUsage keyEncipherment
#   dual.der          "Keychain Dual": no keyUsage (signs and decrypts)
#   orphan.der        "Keychain Orphan": a certificate whose key is not in the keychains
#   ids.keychain      the decrypter, dual and signer identities, each made by
#                     openssl pkcs12 -export -legacy (certificates encrypted with RC2), the CA
#                     and the orphan's certificate with its local key identifier, joined into
#                     one file with a new MAC; password "kc-pass"
#   open.keychain     the same made with -certpbe NONE: certificates readable while locked
#   extra.p12         "Keychain Extra" (digitalSignature), a PKCS#12 file of one identity made
#                     with openssl's current defaults; password "extra-pass"; extra.der its
#                     certificate
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/ca.key" -subj "/O=Fixture/CN=Keychain Test CA" \
    -days 7300 -sha256 -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" -out "$tmp/ca.pem" 2>/dev/null
openssl x509 -in "$tmp/ca.pem" -outform DER -out ca.der

serial=10
issue() { # name, common name, extensions
    serial=$((serial + 1))
    openssl req -newkey rsa:2048 -nodes -keyout "$tmp/$1.key" -subj "/O=Fixture/CN=$2" \
        -out "$tmp/$1.csr" 2>/dev/null
    printf '%b' "$3" > "$tmp/$1.ext"
    openssl x509 -req -in "$tmp/$1.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -set_serial $serial \
        -days 7300 -sha256 -extfile "$tmp/$1.ext" -out "$tmp/$1.pem" 2>/dev/null
    openssl x509 -in "$tmp/$1.pem" -outform DER -out "$1.der"
}
issue signer "Keychain Signer" 'keyUsage=critical,digitalSignature,nonRepudiation\n'
issue decrypter "Keychain Decrypter" 'keyUsage=critical,keyEncipherment\n'
issue dual "Keychain Dual" 'subjectKeyIdentifier=hash\n'
issue orphan "Keychain Orphan" 'keyUsage=critical,digitalSignature\n'
issue extra "Keychain Extra" 'keyUsage=critical,digitalSignature\n'

for mode in ids open; do
    certpbe=""
    [ $mode = open ] && certpbe="-certpbe NONE"
    parts=""
    for who in decrypter dual signer orphan; do
        cafile=""
        [ $who = decrypter ] && cafile="-certfile $tmp/ca.pem"
        # shellcheck disable=SC2086
        openssl pkcs12 -export -legacy $certpbe -in "$tmp/$who.pem" -inkey "$tmp/$who.key" $cafile \
            -name "$who" -passout pass:kc-pass -out "$tmp/$mode-$who.p12"
        part="$tmp/$mode-$who.p12"
        [ $who = orphan ] && part="certs:$part"
        parts="$parts $part"
    done
    # shellcheck disable=SC2086
    /usr/bin/python3 join-pkcs12.py kc-pass "$mode.keychain" $parts
    # openssl checks the MAC and opens every part.
    openssl pkcs12 -legacy -in "$mode.keychain" -passin pass:kc-pass -nodes -info > /dev/null 2>&1
done
chmod 0600 ./*.keychain

openssl pkcs12 -export -in "$tmp/extra.pem" -inkey "$tmp/extra.key" -name extra \
    -passout pass:extra-pass -out extra.p12
