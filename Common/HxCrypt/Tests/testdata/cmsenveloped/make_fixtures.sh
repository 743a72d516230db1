#!/bin/sh
# Makes the CMS enveloped-data fixtures: two recipients issued by a throw-away CA (certificate
# as PEM, key as PKCS#8 PEM and DER).  The tests make the envelopes with openssl at run time.
set -e
cd "$(dirname "$0")"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj "/CN=Test Envelope CA" \
    -days 7300 -sha256 -out ca.pem 2>/dev/null
printf 'keyUsage=keyEncipherment,dataEncipherment\n' > recipient.ext
for n in 1 2; do
    openssl req -newkey rsa:2048 -nodes -keyout recip$n.key.pem \
        -subj "/CN=Test Envelope Recipient $n" -out recip$n.csr 2>/dev/null
    openssl x509 -req -in recip$n.csr -CA ca.pem -CAkey ca.key -set_serial 0x100$n -days 7300 \
        -sha256 -extfile recipient.ext -out recip$n.pem 2>/dev/null
    openssl pkcs8 -topk8 -nocrypt -in recip$n.key.pem -outform DER -out recip$n.p8.der
    rm -f recip$n.csr
done
rm -f recipient.ext ca.key ca.srl ca.pem
