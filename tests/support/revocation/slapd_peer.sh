#!/bin/sh
# Runs slapd in the foreground for the revocation tests, in a folder of its own, on
# 127.0.0.1:port, over a tree made from the PKI of make_pki.sh:
#   o=Revocation Tests
#     cn=Test Root CA        the CA's CRL (certificateRevocationList and
#                            authorityRevocationList), certificate, and a crossCertificatePair
#                            of the CA (forward) and the responder (reverse) certificates
#     cn=Reverse Only        a crossCertificatePair with only a reverse certificate
#     ou=Lists               three entries cn=List 1..3, each holding the CRL
#     ou=Many                101 entries (more than a search may return)
# Anonymous users may read everything; searches of the empty DN start at o=Revocation Tests.
# With an LDIF file and its suffix, that tree is served beside it (with the inetOrgPerson
# schema) and the stats log (every search with its base) goes to the standard error; a
# pki-folder of "-" leaves the revocation tree empty.
# Usage: slapd_peer.sh folder port pki-folder|- [ldif suffix]
set -eu
dir=$1
port=$2
pki=$3
extra=${4:-}
suffix=${5:-}
mkdir -p "$dir/db"
cd "$dir"
cat > slapd.conf <<CONF
include /etc/ldap/schema/core.schema
pidfile $dir/slapd.pid
argsfile $dir/slapd.args
modulepath /usr/lib/ldap
moduleload back_mdb
defaultsearchbase "o=Revocation Tests"
sizelimit unlimited
database mdb
suffix "o=Revocation Tests"
rootdn "cn=admin,o=Revocation Tests"
rootpw unused
directory $dir/db
maxsize 16777216
CONF
if [ -n "$extra" ]; then
  mkdir -p "$dir/extra"
  sed -i '1a include /etc/ldap/schema/cosine.schema\ninclude /etc/ldap/schema/inetorgperson.schema' slapd.conf
  cat >> slapd.conf <<CONF
database mdb
suffix "$suffix"
rootdn "cn=admin,$suffix"
rootpw unused
directory $dir/extra
maxsize 16777216
CONF
fi
[ "$pki" = - ] || /usr/bin/python3 - "$pki" > tree.ldif <<'PY'
import base64, sys
pki = sys.argv[1]
def b64(name):
    return base64.b64encode(open(f"{pki}/{name}", "rb").read()).decode()
def der(name):
    return open(f"{pki}/{name}", "rb").read()
def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        length = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + length + body
def pair(forward, reverse):
    body = (tlv(0xA0, der(forward)) if forward else b"") + (tlv(0xA1, der(reverse)) if reverse else b"")
    return base64.b64encode(tlv(0x30, body)).decode()
def ca(dn, cross):
    return "\n".join([f"dn: {dn}", "objectClass: cRLDistributionPoint",
                      "objectClass: certificationAuthority", "cn: " + dn.split(",")[0][3:],
                      f"certificateRevocationList;binary:: {b64('ca.crl.der')}",
                      f"authorityRevocationList;binary:: {b64('ca.crl.der')}",
                      f"cACertificate;binary:: {b64('ca.der')}",
                      f"crossCertificatePair;binary:: {cross}", ""])
out = ["dn: o=Revocation Tests\nobjectClass: organization\no: Revocation Tests\n"]
out.append(ca("cn=Test Root CA,o=Revocation Tests", pair("ca.der", "responder.der")))
out.append(ca("cn=Reverse Only,o=Revocation Tests", pair(None, "responder.der")))
for ou, count in (("Lists", 3), ("Many", 101)):
    out.append(f"dn: ou={ou},o=Revocation Tests\nobjectClass: organizationalUnit\nou: {ou}\n")
    for i in range(1, count + 1):
        out.append("\n".join([f"dn: cn=List {i},ou={ou},o=Revocation Tests",
                              "objectClass: cRLDistributionPoint", f"cn: List {i}",
                              f"certificateRevocationList;binary:: {b64('ca.crl.der')}", ""]))
print("\n".join(out))
PY
[ "$pki" = - ] || slapadd -q -f slapd.conf -b "o=Revocation Tests" -l tree.ldif
level=0
if [ -n "$extra" ]; then
  slapadd -q -f slapd.conf -b "$suffix" -l "$extra"
  level=stats
fi
exec /usr/sbin/slapd -f slapd.conf -h "ldap://127.0.0.1:$port/" -d $level
