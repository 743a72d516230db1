# Shell helpers of the fuzz corpus scripts, sourced by them: an openssl ca database and the
# head of its configuration, and damaged copies of a seed.

# ca_database FIRST-SERIAL: makes ./db (CRL numbers from 1000) and prints the [ca] section over
# it; certificates need a common name and may have an organization.
ca_database() {
    mkdir db
    touch db/index.txt
    echo 1000 > db/crlnumber
    echo "$1" > db/serial
    cat <<CNF
[ca]
default_ca = ca
[ca]
database = db/index.txt
crlnumber = db/crlnumber
serial = db/serial
new_certs_dir = .
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
organizationName = optional
commonName = supplied
CNF
}

# damage FOLDER SEED: FOLDER/cut-SEED (its first half) and FOLDER/flip-SEED (one byte changed).
damage() {
    src=$1/$2
    n=$(wc -c < "$src")
    head -c $((n / 2)) "$src" > "$1/cut-$2"
    { head -c $((n / 3)) "$src"; printf '\377'; tail -c +$((n / 3 + 2)) "$src"; } > "$1/flip-$2"
}
