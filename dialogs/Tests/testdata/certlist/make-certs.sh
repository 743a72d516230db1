#!/bin/sh
# Makes the certificate list's fixtures: a CA from `openssl req -x509` and three certificates
# it issues with `openssl ca`, each with its own end date.  The keys are thrown away.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir newcerts
: > index.txt
echo 1000 > serial
cat > ca.cnf <<CNF
[ ca ]
default_ca = local
[ local ]
dir = .
database = index.txt
new_certs_dir = newcerts
serial = serial
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[ any ]
commonName = supplied
organizationName = optional
CNF
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj "/O=List Tests/CN=List Test CA" \
    -days 3650 -out "$here/ca.pem" 2>/dev/null
n=1
for who in "Alice Example:20300131120000Z" "Bob Example:20310615083000Z" \
           "Carol Example:20321231235959Z"; do
    name=${who%%:*}
    end=${who#*:}
    openssl req -newkey rsa:2048 -nodes -keyout k.key -subj "/O=List Tests/CN=$name" \
        -out r.csr 2>/dev/null
    openssl ca -batch -config ca.cnf -cert "$here/ca.pem" -keyfile ca.key -in r.csr \
        -startdate 20240101000000Z -enddate "$end" -notext -out "$here/cert$n.pem" 2>/dev/null
    n=$((n + 1))
done
