#!/bin/sh
# Keys and certificates of the roaming test peer's signing-server mode, made with openssl:
#   make_keys.sh DIR
# DIR/ca.pem (ca.key): the CA; DIR/alice.pem, alice.key: the user's 2048-bit RSA certificate
# under it (digitalSignature, keyEncipherment); DIR/ca2.pem, alice2.pem, alice2.key: a second
# chain; DIR/signer.pem, signer.key: the key that signs the peer's assertions; DIR/users: one
# "name password" line per user, "alice" with a fresh password.  Keys and DIR/users are 0600.
set -eu
dir=$1
mkdir -p "$dir"
umask 077
cd "$dir"

ca() { # name subject
    openssl req -x509 -new -nodes -newkey rsa:2048 -keyout "$1.key" -out "$1.pem" -days 30 \
        -subj "$2" -addext "basicConstraints=critical,CA:true" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" -addext "subjectKeyIdentifier=hash" 2>/dev/null
}
user() { # name subject ca
    openssl req -new -nodes -newkey rsa:2048 -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
    printf '%s\n' "basicConstraints=CA:false" "keyUsage=critical,digitalSignature,keyEncipherment" \
        "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days 20 \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

ca ca "/O=Roaming Test/CN=Roaming Test CA"
user alice "/O=Roaming Test/CN=alice" ca
ca ca2 "/O=Roaming Test/CN=Roaming Second CA"
user alice2 "/O=Roaming Test/CN=alice second" ca2
openssl req -x509 -new -nodes -newkey rsa:2048 -keyout signer.key -out signer.pem -days 30 \
    -subj "/CN=peer assertions" 2>/dev/null
printf 'alice %s\n' "$(openssl rand -hex 12)" > users
chmod 644 ca.pem ca2.pem alice.pem alice2.pem signer.pem
