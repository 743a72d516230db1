#!/bin/sh
# Makes the certificates of the property-page tests with openssl, each NAME.der, all issued by
# one test CA ("Page Test CA", organisation "Page Tests"):
#   markup      subject CN "<b>bold</b>"
#   token       subject CN "Name %ISSUERNAME% here"
#   orgonly     subject O "Only An Org", no CN
#   nameless    subject with neither CN nor O (only C)
#   pkubefore   a private-key usage period that begins next year
#   pkuduring   a period around now
#   pkuafter    a period that ended last year
#   kuonly      key usages, no extended usages
#   kueku       key usages and extended usages (e-mail protection, client authentication)
#   ekuonly     extended usages without key usages
# Usage: make_page_certs.sh folder
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj "/O=Page Tests/CN=Page Test CA" \
    -days 3650 -addext basicConstraints=critical,CA:TRUE -out ca.pem 2>/dev/null
# The DER of a GeneralizedTime with implicit tag 80 or 81, for a year offset from now.
gtime() {
    year=$(( $(date -u +%Y) + $2 ))
    text="${year}0101000000Z"
    printf '%s0f' "$1"
    printf '%s' "$text" | od -An -tx1 | tr -d ' \n'
}
leaf() { # name subject extension lines
    name=$1
    subject=$2
    shift 2
    printf '[ext]\nbasicConstraints = CA:FALSE\n' > "$name.cnf"
    for line in "$@"; do printf '%s\n' "$line" >> "$name.cnf"; done
    openssl req -new -newkey rsa:2048 -nodes -keyout "$name.key" -subj "$subject" \
        -out "$name.csr" 2>/dev/null
    openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 365 \
        -extfile "$name.cnf" -extensions ext -outform DER -out "$name.der" 2>/dev/null
}
pku() { # from-offset to-offset: the extension line
    body="$(gtime 80 "$1")$(gtime 81 "$2")"
    length=$(printf '%02x' $(( ${#body} / 2 )))
    printf '2.5.29.16 = DER:30%s%s' "$length" "$body"
}
leaf markup "/CN=<b>bold<\\/b>" "keyUsage = digitalSignature"
leaf token "/CN=Name %ISSUERNAME% here" "keyUsage = digitalSignature"
leaf orgonly "/O=Only An Org" "keyUsage = digitalSignature"
leaf nameless "/C=DE" "keyUsage = digitalSignature"
leaf pkubefore "/CN=Key Later" "keyUsage = digitalSignature" "$(pku 1 2)"
leaf pkuduring "/CN=Key Now" "keyUsage = digitalSignature" "$(pku -1 1)"
leaf pkuafter "/CN=Key Ended" "keyUsage = digitalSignature" "$(pku -3 -1)"
leaf kuonly "/CN=Usages" "keyUsage = digitalSignature, keyEncipherment"
leaf kueku "/CN=Usages And More" "keyUsage = digitalSignature" \
    "extendedKeyUsage = emailProtection, clientAuth"
leaf ekuonly "/CN=Purposes Only" "extendedKeyUsage = emailProtection"
