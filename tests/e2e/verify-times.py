#!/usr/bin/python3
"""Signed documents for tarvix_verify_times.sh, made without the system.

  verify-times.py SRC WORK TSA

WORK receives a PKI made with python3-cryptography: root.pem (the anchor) over ca.pem over the
leaves signer (revoked for keyCompromise two days ago), good, and expired (valid 2020 to
2022); the CRLs and OCSP answers of that PKI; and the documents below, each the form of the
signature core's fixtures signed by a detached CMS value written here (its signed and unsigned
attributes chosen: the claimed signing time, the revocation archive, a time-stamp token from
the authorities of TSA, a folder of tests/support/tsp/make_tsa.sh, granted by openssl ts
-reply through the tests' responder, or of a chosen time by tst_token.py), with later revisions that
add a security store (/DSS), change the document information or add a signature of another
handler.  Each document's name says what it holds; the shell script's table judges them.

  verify-times.py SRC WORK - NAME...

writes only the named documents of those that need no time-stamp authority: good-bare (a bare
signature of the good signer) and archive-crl-over-cap (its signature's revocation archive
holds the CA's CRL past the cap of 16 MiB), with the same PKI.
"""
import datetime
import hashlib
import json
import os
import re
import subprocess
import sys

from asn1crypto import cms, core
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.x509 import ocsp
from cryptography.x509.oid import NameOID

src, work, tsa = sys.argv[1:4]
fixtures = os.path.join(src, "RizOre/core/Tests/testdata")
steps = {}
code = open(os.path.join(fixtures, "make-signed-fixtures.py")).read()
exec(compile(code[:code.index('form = open("form.pdf"')], "make-signed-fixtures.py", "exec"), steps)
append_update, with_entry, last_object = steps["append_update"], steps["with_entry"], steps["last_object"]
PLACEHOLDER, VALUE_BYTES = steps["PLACEHOLDER"], steps["VALUE_BYTES"]
FORM = open(os.path.join(fixtures, "form.pdf"), "rb").read()
FIELD = 2

UTC = datetime.timezone.utc
NOW = datetime.datetime.now(UTC).replace(microsecond=0)
REVOKED_AT = NOW - datetime.timedelta(days=2)
DAY = datetime.timedelta(days=1)


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Qvkline Times"),
                      x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def make(cn, issuer, issuer_key, start, end, ca):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    b = (x509.CertificateBuilder().subject_name(name(cn))
         .issuer_name(name(cn) if issuer is None else issuer.subject)
         .public_key(key.public_key()).serial_number(x509.random_serial_number())
         .not_valid_before(start).not_valid_after(end)
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True)
         .add_extension(x509.KeyUsage(digital_signature=not ca, content_commitment=not ca,
                                      key_encipherment=False, data_encipherment=False,
                                      key_agreement=False, key_cert_sign=ca, crl_sign=ca,
                                      encipher_only=False, decipher_only=False), critical=True)
         .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False))
    if issuer is not None:
        b = b.add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(issuer_key.public_key()),
                            critical=False)
    return b.sign(issuer_key or key, hashes.SHA256()), key


def der(cert):
    return cert.public_bytes(serialization.Encoding.DER)


def save(base, cert, key=None):
    open(os.path.join(work, base + ".pem"), "wb").write(cert.public_bytes(serialization.Encoding.PEM))
    if key:
        open(os.path.join(work, base + ".key.pem"), "wb").write(key.private_bytes(
            serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
            serialization.NoEncryption()))


def at(*t):
    return datetime.datetime(*t, tzinfo=UTC)


root, root_key = make("Times Root", None, None, at(2019, 1, 1), at(2040, 1, 1), True)
ca, ca_key = make("Times CA", root, root_key, at(2019, 6, 1), at(2039, 1, 1), True)
signer, signer_key = make("Times Revoked", ca, ca_key, at(2023, 1, 1), at(2038, 1, 1), False)
good, good_key = make("Times Good", ca, ca_key, at(2023, 1, 1), at(2038, 1, 1), False)
expired, expired_key = make("Times Expired", ca, ca_key, at(2020, 1, 1), at(2022, 1, 1), False)
save("root", root)
save("ca", ca, ca_key)
save("good", good, good_key)


def crl(issuer, key, revoked, this_update, next_update, padding=0):
    b = (x509.CertificateRevocationListBuilder().issuer_name(issuer.subject)
         .last_update(this_update).next_update(next_update)
         .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(key.public_key()), critical=False)
         .add_extension(x509.CRLNumber(int(this_update.timestamp())), critical=False))
    if padding:  # a private, non-critical extension of that many bytes: a CRL that large
        b = b.add_extension(x509.UnrecognizedExtension(x509.ObjectIdentifier("1.3.6.1.4.1.55555.1"),
                                                       tlv(0x04, bytes(padding))), critical=False)
    for cert, when in revoked:
        b = b.add_revoked_certificate(
            x509.RevokedCertificateBuilder().serial_number(cert.serial_number).revocation_date(when)
            .add_extension(x509.CRLReason(x509.ReasonFlags.key_compromise), critical=False).build())
    return b.sign(key, hashes.SHA256()).public_bytes(serialization.Encoding.DER)


def ocsp_good(cert, issuer, issuer_key):
    b = (ocsp.OCSPResponseBuilder()
         .add_response(cert=cert, issuer=issuer, algorithm=hashes.SHA1(),
                       cert_status=ocsp.OCSPCertStatus.GOOD, this_update=NOW - DAY,
                       next_update=NOW + 7 * DAY, revocation_time=None, revocation_reason=None)
         .responder_id(ocsp.OCSPResponderEncoding.HASH, issuer))
    return b.sign(issuer_key, hashes.SHA256()).public_bytes(serialization.Encoding.DER)


CA_CRL_REVOKED = crl(ca, ca_key, [(signer, REVOKED_AT)], NOW - DAY, NOW + 30 * DAY)
CA_CRL_EMPTY = crl(ca, ca_key, [], NOW - DAY, NOW + 30 * DAY)
ROOT_CRL = crl(root, root_key, [], NOW - DAY, NOW + 30 * DAY)
GOOD_OCSP = ocsp_good(good, ca, ca_key)
# Current in 2021, while the expired signer was valid.
OLD_CA_CRL = crl(ca, ca_key, [], at(2021, 6, 1), at(2021, 7, 1))
OLD_ROOT_CRL = crl(root, root_key, [], at(2021, 6, 1), at(2021, 7, 1))


def tlv(tag, body):
    n = len(body)
    size = bytes([n]) if n < 0x80 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes(
        (n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + size + body


def archive(crls=(), responses=()):
    """RevocationInfoArchival: crl [0] and ocsp [1], each an explicit SEQUENCE OF."""
    body = b""
    if crls:
        body += tlv(0xA0, tlv(0x30, b"".join(crls)))
    if responses:
        body += tlv(0xA1, tlv(0x30, b"".join(responses)))
    return tlv(0x30, body)


def token(data, gen_time, signer="tsa"):
    """A time-stamp token over data from the authority of the TSA folder."""
    spec = os.path.join(work, "token.json")
    out = os.path.join(work, "token.der")
    json.dump({"data_hex": data.hex(), "gen_time": gen_time.strftime("%Y%m%d%H%M%SZ"),
               "signers": [signer], "certs": []}, open(spec, "w"))
    subprocess.run([sys.executable, os.path.join(src, "tests/support/tsp/tst_token.py"), tsa, spec, out],
                   check=True, capture_output=True)
    return open(out, "rb").read()


def reply_token(data):
    """A token over data as openssl ts -reply grants it now, through the tests' responder."""
    def path(name):
        return os.path.join(work, name)
    open(path("stamped.bin"), "wb").write(data)
    subprocess.run(["openssl", "ts", "-query", "-data", path("stamped.bin"), "-sha256", "-cert",
                    "-no_nonce", "-out", path("stamp.tsq")], check=True, capture_output=True)
    subprocess.run([sys.executable, os.path.join(src, "tests/support/tsp/tsa_peer.py"), tsa, "--once",
                    path("stamp.tsq"), path("stamp.tsr")], check=True, capture_output=True)
    subprocess.run(["openssl", "ts", "-reply", "-in", path("stamp.tsr"), "-token_out", "-out",
                    path("stamp.der")], check=True, capture_output=True)
    return open(path("stamp.der"), "rb").read()


def flip_signature(token_der):
    """The token with the last byte of its signer's signature changed."""
    info = cms.ContentInfo.load(token_der)
    si = info["content"]["signer_infos"][0]
    value = bytearray(si["signature"].native)
    value[-1] ^= 0x01
    at_ = token_der.rindex(si["signature"].contents)
    out = bytearray(token_der)
    out[at_:at_ + len(value)] = value
    return bytes(out)


def cms_value(data, cert, key, chain, claimed, revinfo=None, stamp=None):
    """A detached CMS SignedData over data; stamp(signature) gives the token to add."""
    attrs = [
        cms.CMSAttribute({"type": "content_type", "values": ["data"]}),
        cms.CMSAttribute({"type": "message_digest", "values": [hashlib.sha256(data).digest()]}),
        cms.CMSAttribute({"type": "signing_time", "values": [cms.Time({"utc_time": claimed})]}),
    ]
    if revinfo:
        attrs.append(cms.CMSAttribute({"type": "1.2.840.113583.1.1.8",
                                       "values": [core.Any.load(revinfo)]}))
    attrs.sort(key=lambda a: a.dump())
    signed = cms.CMSAttributes(attrs).dump()
    signature = key.sign(signed, padding.PKCS1v15(), hashes.SHA256())
    info = {
        "version": "v1",
        "sid": cms.SignerIdentifier({"issuer_and_serial_number": cms.IssuerAndSerialNumber({
            "issuer": cms.Certificate.load(der(cert)).issuer,
            "serial_number": cert.serial_number})}),
        "digest_algorithm": {"algorithm": "sha256"},
        "signed_attrs": cms.CMSAttributes.load(signed),
        "signature_algorithm": {"algorithm": "rsassa_pkcs1v15"},
        "signature": signature,
    }
    if stamp:
        info["unsigned_attrs"] = [cms.CMSAttribute({
            "type": "signature_time_stamp_token", "values": [cms.ContentInfo.load(stamp(signature))]})]
    value = cms.ContentInfo({"content_type": "signed_data", "content": {
        "version": "v1", "digest_algorithms": [{"algorithm": "sha256"}],
        "encap_content_info": {"content_type": "data"},
        "certificates": [cms.Certificate.load(der(c)) for c in [cert] + chain],
        "signer_infos": [info]}})
    return value.dump()


def pdf_date(t):
    return t.strftime("D:%Y%m%d%H%M%SZ").encode()


def sign(data, field, cert, key, claimed, handler=b"Orvane.Qvkline", mdp=None,
         value_bytes=VALUE_BYTES, **kw):
    """data with the field signed (a revision of its own); the signature's object number."""
    sig = int(re.search(rb"/Size (\d+)", data[data.rfind(b"trailer"):]).group(1))
    entries = (b"<< /Type /Sig /Filter /" + handler + b" /SubFilter /orvq.pkcs7.detached"
               b" /ByteRange " + PLACEHOLDER + b" /Contents <" + b"0" * (2 * value_bytes) +
               b"> /M (" + pdf_date(claimed) + b")")
    objects = {field: with_entry(last_object(data, field), b" /V %d 0 R" % sig)}
    if mdp:
        entries += (b" /Reference [ << /Type /SigRef /TransformMethod /DocMDP /TransformParams"
                    b" << /Type /TransformParams /P %d /V /1.2 >> >> ]" % mdp)
        objects[1] = with_entry(last_object(data, 1), b" /Perms << /DocMDP %d 0 R >>" % sig)
    objects[sig] = entries + b" >>"
    out, offsets = append_update(data, objects, sig + 1)
    out = bytearray(out)
    start = out.index(b"/Contents <", offsets[sig]) + len(b"/Contents ")
    end = out.index(b">", start) + 1
    where = out.index(PLACEHOLDER, offsets[sig])
    text = b"[0 %d %d %d" % (start, end, len(out) - end)
    out[where:where + len(PLACEHOLDER)] = text.ljust(len(PLACEHOLDER) - 1, b" ") + b"]"
    value = cms_value(bytes(out[:start] + out[end:]), cert, key, [ca], claimed, **kw)
    out[start + 1:end - 1] = value.hex().encode().ljust(2 * value_bytes, b"0")
    return bytes(out), sig


def stream(body):
    return b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream"


def with_dss(data, certs=(), crls=(), responses=()):
    """data with a revision that adds a security store holding the items."""
    first = int(re.search(rb"/Size (\d+)", data[data.rfind(b"trailer"):]).group(1))
    objects, n = {}, first
    lists = {}
    for key, items in ((b"/Certs", certs), (b"/CRLs", crls), (b"/OCSPs", responses)):
        refs = []
        for item in items:
            objects[n] = stream(item)
            refs.append(b"%d 0 R" % n)
            n += 1
        if refs:
            lists[key] = b"[" + b" ".join(refs) + b"]"
    objects[n] = b"<< " + b" ".join(k + b" " + v for k, v in lists.items()) + b" >>"
    objects[1] = with_entry(last_object(data, 1), b" /DSS %d 0 R" % n)
    return append_update(data, objects, n + 1)[0]


def with_info(data):
    """data with a revision whose trailer names a new information dictionary."""
    num = int(re.search(rb"/Size (\d+)", data[data.rfind(b"trailer"):]).group(1))
    out = append_update(data, {num: b"<< /Title (Changed after signing) >>"}, num + 1)[0]
    at_ = out.rindex(b"/Root 1 0 R") + len(b"/Root 1 0 R")
    return out[:at_] + b" /Info %d 0 R" % num + out[at_:]


def write(name, data):
    open(os.path.join(work, name + ".pdf"), "wb").write(data)


def stamped(when=None, signer="tsa", data=None, broken=False):
    """The token maker: openssl ts -reply now, or a token of that time and authority."""
    def make_token(signature):
        covered = data if data is not None else signature
        t = reply_token(covered) if when is None else token(covered, when, signer)
        return flip_signature(t) if broken else t
    return make_token


# The CA's CRL grown past the one cap of an object read whole (16 MiB), in the security store
# and in the signature: not read, so the signer is as unchecked as with no evidence.
BIG_CA_CRL = crl(ca, ca_key, [], NOW - DAY, NOW + 30 * DAY, padding=17 << 20)
plain_good = sign(FORM, FIELD, good, good_key, NOW - DAY)[0]


def archive_crl_over_cap():
    return sign(FORM, FIELD, good, good_key, NOW - DAY, value_bytes=18 << 20,
                revinfo=archive([BIG_CA_CRL, ROOT_CRL]))[0]


ALONE = {"good-bare": lambda: plain_good, "archive-crl-over-cap": archive_crl_over_cap}
if sys.argv[4:]:
    for doc in sys.argv[4:]:
        write(doc, ALONE[doc]())
    sys.exit(0)

just_before = REVOKED_AT - datetime.timedelta(seconds=1)
revoked_archive = archive([CA_CRL_REVOKED, ROOT_CRL])
full = [der(ca), der(root)]

# Revocation for key compromise against a claimed time one second before it.
write("revoked-claimed", sign(FORM, FIELD, signer, signer_key, just_before, revinfo=revoked_archive)[0])
write("revoked-claimed-dss", with_dss(sign(FORM, FIELD, signer, signer_key, just_before)[0],
                                      full, [CA_CRL_REVOKED, ROOT_CRL]))
write("revoked-later-stamp", sign(FORM, FIELD, signer, signer_key, just_before,
                                  revinfo=revoked_archive, stamp=stamped())[0])
write("revoked-earlier-stamp", sign(FORM, FIELD, signer, signer_key, just_before,
                                    revinfo=revoked_archive,
                                    stamp=stamped(REVOKED_AT - datetime.timedelta(hours=1)))[0])
# Time-stamps that do not verify.
write("stamp-other-data", sign(FORM, FIELD, good, good_key, NOW - DAY,
                               stamp=stamped(data=b"other data"))[0])
write("stamp-untrusted", sign(FORM, FIELD, good, good_key, NOW - DAY,
                              stamp=stamped(NOW - DAY, signer="tsa-other"))[0])
write("stamp-flipped", sign(FORM, FIELD, good, good_key, NOW - DAY,
                            stamp=stamped(broken=True))[0])
write("stamp-good", sign(FORM, FIELD, good, good_key, NOW - DAY, stamp=stamped())[0])
# Evidence the document carries.
write("good-bare", plain_good)
write("dss-crls", with_dss(plain_good, full, [CA_CRL_EMPTY, ROOT_CRL]))
write("dss-ocsp", with_dss(plain_good, full, [ROOT_CRL], [GOOD_OCSP]))
write("dss-crl-over-cap", with_dss(plain_good, full, [BIG_CA_CRL, ROOT_CRL]))
write("archive-crl-over-cap", archive_crl_over_cap())
write("archive-ocsp", sign(FORM, FIELD, good, good_key, NOW - DAY,
                           revinfo=archive([ROOT_CRL], [GOOD_OCSP]))[0])
write("dss-revoked", with_dss(sign(FORM, FIELD, signer, signer_key, NOW)[0],
                              full, [CA_CRL_REVOKED, ROOT_CRL]))
# A delegated responder (id-kp-OCSPSigning, id-pkix-ocsp-nocheck) of the CA, whose answer for
# the good signer was made a minute before the signing and is next updated ten minutes later.
responder_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
responder = (x509.CertificateBuilder().subject_name(name("Times Responder")).issuer_name(ca.subject)
             .public_key(responder_key.public_key()).serial_number(x509.random_serial_number())
             .not_valid_before(at(2023, 1, 1)).not_valid_after(at(2038, 1, 1))
             .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
             .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False,
                                          key_encipherment=False, data_encipherment=False,
                                          key_agreement=False, key_cert_sign=False, crl_sign=False,
                                          encipher_only=False, decipher_only=False), critical=True)
             .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.OCSP_SIGNING]),
                            critical=False)
             .add_extension(x509.OCSPNoCheck(), critical=False)
             .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()),
                            critical=False)
             .sign(ca_key, hashes.SHA256()))
SIGNED_AT = NOW
DELEGATED_OCSP = (ocsp.OCSPResponseBuilder()
                  .add_response(cert=good, issuer=ca, algorithm=hashes.SHA1(),
                                cert_status=ocsp.OCSPCertStatus.GOOD,
                                this_update=SIGNED_AT - datetime.timedelta(minutes=1),
                                next_update=SIGNED_AT + datetime.timedelta(minutes=9),
                                revocation_time=None, revocation_reason=None)
                  .responder_id(ocsp.OCSPResponderEncoding.HASH, responder)
                  .certificates([responder])
                  .sign(responder_key, hashes.SHA256()).public_bytes(serialization.Encoding.DER))
write("dss-ocsp-delegated", with_dss(sign(FORM, FIELD, good, good_key, SIGNED_AT)[0], full,
                                     [ROOT_CRL], [DELEGATED_OCSP]))
write("archive-ocsp-delegated", sign(FORM, FIELD, good, good_key, SIGNED_AT,
                                     revinfo=archive([ROOT_CRL], [DELEGATED_OCSP]))[0])
# The same responder's answer of three days ago, next updated two days ago: stale.
STALE_OCSP = (ocsp.OCSPResponseBuilder()
              .add_response(cert=good, issuer=ca, algorithm=hashes.SHA1(),
                            cert_status=ocsp.OCSPCertStatus.GOOD, this_update=NOW - 3 * DAY,
                            next_update=NOW - 2 * DAY, revocation_time=None, revocation_reason=None)
              .responder_id(ocsp.OCSPResponderEncoding.HASH, responder)
              .certificates([responder])
              .sign(responder_key, hashes.SHA256()).public_bytes(serialization.Encoding.DER))
write("dss-ocsp-stale", with_dss(sign(FORM, FIELD, good, good_key, SIGNED_AT)[0], full,
                                 [ROOT_CRL], [STALE_OCSP]))
# Tokens whose authority was not valid at their own time: expired a day ago, stamping an hour
# ago; valid since 2020, stamping in 2019.
write("stamp-authority-expired", sign(FORM, FIELD, good, good_key, NOW - DAY,
                                      stamp=stamped(NOW - datetime.timedelta(hours=1),
                                                    signer="tsa-expired"))[0])
write("stamp-authority-early", sign(FORM, FIELD, good, good_key, NOW - DAY,
                                    stamp=stamped(at(2019, 6, 1), signer="tsa"))[0])
# Bytes after the signed revision's %%EOF that form no revision.
write("good-trailing", plain_good + b"%appended after the signature, no revision\n")
# The expired signer.
in_validity = at(2021, 6, 15)
write("expired-now", sign(FORM, FIELD, expired, expired_key, NOW - DAY)[0])
write("expired-backdated", sign(FORM, FIELD, expired, expired_key, in_validity,
                                revinfo=archive([OLD_CA_CRL, OLD_ROOT_CRL]))[0])
write("expired-stamped", sign(FORM, FIELD, expired, expired_key, in_validity,
                              revinfo=archive([OLD_CA_CRL, OLD_ROOT_CRL]),
                              stamp=stamped(in_validity + DAY))[0])
# Later revisions: the document information, the security store alone.
write("info-approval", with_info(plain_good))
certified = sign(FORM, FIELD, good, good_key, NOW - DAY, mdp=1)[0]
write("certified", certified)
write("info-p1", with_info(certified))
for level in (1, 2, 3):
    write("dss-p%d" % level, with_dss(sign(FORM, FIELD, good, good_key, NOW - DAY, mdp=level)[0],
                                      full, [CA_CRL_EMPTY, ROOT_CRL]))
# The second signature field: another handler's signature after one of ours, and a
# certification after an approval.
SIG2 = 3
write("other-handler", sign(plain_good, SIG2, good, good_key, NOW, handler=b"Other.Handler")[0])
write("certified-second", sign(plain_good, SIG2, good, good_key, NOW, mdp=2)[0])

# Revocation for each reason, made by openssl ca under the same CA: a signer per reason,
# revoked two days ago in the CA database, and the CRL openssl ca -gencrl writes from it.
# Each signer signs three documents: a claimed time a second before the revocation, a
# time-stamp an hour before it and one an hour after it (the CRL and the root's in the
# signature's archive).
REASONS = {"keyCompromise": "keyCompromise", "unspecified": "unspecified", "none": None,
           "superseded": "superseded", "cessation": "cessationOfOperation",
           "affiliation": "affiliationChanged", "hold": "certificateHold,holdInstructionReject"}
rdir = os.path.join(work, "reasons")
os.makedirs(os.path.join(rdir, "new"), exist_ok=True)
open(os.path.join(rdir, "index.txt"), "w").close()
open(os.path.join(rdir, "serial"), "w").write("4000\n")
open(os.path.join(rdir, "crlnumber"), "w").write("10\n")
save("reasons/ca", ca, ca_key)
open(os.path.join(rdir, "ca.cnf"), "w").write("""[ ca ]
default_ca = times
[ times ]
dir = %s
database = $dir/index.txt
new_certs_dir = $dir/new
serial = $dir/serial
crlnumber = $dir/crlnumber
certificate = $dir/ca.pem
private_key = $dir/ca.key.pem
default_md = sha256
default_crl_days = 30
policy = anything
unique_subject = no
copy_extensions = none
crl_extensions = crl_ext
[ anything ]
organizationName = optional
commonName = supplied
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused
[ leaf ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ crl_ext ]
authorityKeyIdentifier = keyid
""" % rdir)


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, capture_output=True)


conf = os.path.join(rdir, "ca.cnf")
signers = {}
for short in REASONS:
    base = os.path.join(rdir, short)
    openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-subj",
            "/O=Qvkline Times/CN=Revoked " + short, "-config", conf, "-out", base + ".csr")
    openssl("ca", "-batch", "-config", conf, "-extensions", "leaf", "-in", base + ".csr", "-out",
            base + ".pem", "-notext", "-startdate", "20230101000000Z", "-enddate", "20380101000000Z")
    cert = x509.load_pem_x509_certificate(open(base + ".pem", "rb").read())
    key = serialization.load_pem_private_key(open(base + ".key", "rb").read(), None)
    signers[short] = (cert, key)
# The revocations, as openssl ca -revoke writes them, dated two days ago.
revoked_text = REVOKED_AT.strftime("%y%m%d%H%M%SZ")
lines = []
for line in open(os.path.join(rdir, "index.txt")).read().splitlines():
    fields = line.split("\t")
    short = next(s for s in REASONS if fields[5].endswith("CN=Revoked " + s))
    reason = REASONS[short]
    fields[0], fields[2] = "R", revoked_text + ("," + reason if reason else "")
    lines.append("\t".join(fields))
open(os.path.join(rdir, "index.txt"), "w").write("\n".join(lines) + "\n")
openssl("ca", "-gencrl", "-config", conf, "-out", os.path.join(rdir, "crl.pem"))
openssl("crl", "-in", os.path.join(rdir, "crl.pem"), "-outform", "DER", "-out",
        os.path.join(rdir, "crl.der"))
REASONS_ARCHIVE = archive([open(os.path.join(rdir, "crl.der"), "rb").read(), ROOT_CRL])
for short, (cert, key) in signers.items():
    for when, kw in (("claimed", {}),
                     ("stamp-before", {"stamp": stamped(REVOKED_AT - datetime.timedelta(hours=1))}),
                     ("stamp-after", {"stamp": stamped(REVOKED_AT + datetime.timedelta(hours=1))})):
        write("reason-%s-%s" % (short, when),
              sign(FORM, FIELD, cert, key, just_before, revinfo=REASONS_ARCHIVE, **kw)[0])
