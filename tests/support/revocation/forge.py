#!/usr/bin/python3
# Makes CRLs and OCSP responses with fields openssl will not set (versions, missing
# nextUpdate, indirect entries, critical or unknown extensions, chosen times), described by a
# JSON file, with python3-asn1crypto for the structures and python3-cryptography to sign.
#
#   forge.py crl  spec.json out.der
#   forge.py ocsp spec.json out.der
#   forge.py indefinite in.der out.der   the CRL in.der with its revokedCertificates in
#                                        indefinite-length form (BER; the signature no longer
#                                        matches)
#
# Times are GeneralizedTime texts ("20270101000000Z"); DER values given as hex.
import json
import sys
from datetime import datetime, timezone

from asn1crypto import algos, core, crl, ocsp, x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa


def when(text):
    return datetime.strptime(text, "%Y%m%d%H%M%SZ").replace(tzinfo=timezone.utc)


def time_choice(text, general=False):
    t = when(text)
    if general or t.year >= 2050:
        return x509.Time({"general_time": t})
    return x509.Time({"utc_time": t})


def load_cert(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"-----"):
        from asn1crypto import pem
        _, _, data = pem.unarmor(data)
    return x509.Certificate.load(data)


def load_key(path):
    with open(path, "rb") as f:
        return serialization.load_pem_private_key(f.read(), password=None)


def sign(key, data):
    if isinstance(key, rsa.RSAPrivateKey):
        return key.sign(data, padding.PKCS1v15(), hashes.SHA256()), "sha256_rsa"
    return key.sign(data, ec.ECDSA(hashes.SHA256())), "sha256_ecdsa"


def name(spec):
    # [["common_name", "x"], ["organization_name", "y"]] in order.
    return x509.Name.build(dict(spec)) if isinstance(spec, dict) else x509.Name.build(
        {k: v for k, v in spec})


def extension(cls, spec):
    oid = spec["oid"]
    value = spec.get("value_hex")
    ext = cls()
    ext["extn_id"] = oid
    ext["critical"] = bool(spec.get("critical", False))
    ext["extn_value"] = core.ParsableOctetString(bytes.fromhex(value))
    return ext


def serial_value(entry):
    if "serial_hex" in entry:
        return core.Integer.load(bytes([2, len(bytes.fromhex(entry["serial_hex"]))]) +
                                 bytes.fromhex(entry["serial_hex"]))
    return entry["serial"]


def make_crl(spec):
    issuer = load_cert(spec["issuer"])
    key = load_key(spec["key"])
    entries = []
    for e in spec.get("entries", []):
        exts = []
        if "reason" in e:
            exts.append({"extn_id": "crl_reason", "critical": False, "extn_value": e["reason"]})
        if "certificate_issuer" in e:
            names = [x509.GeneralName({"directory_name": name(n)}) if isinstance(n, list)
                     else x509.GeneralName({"uniform_resource_identifier": n})
                     for n in e["certificate_issuer"]]
            exts.append({"extn_id": "certificate_issuer", "critical": True,
                         "extn_value": names})
        for raw in e.get("extensions", []):
            exts.append(extension(crl.CRLEntryExtension, raw))
        rc = {"user_certificate": serial_value(e),
              "revocation_date": time_choice(e["date"])}
        if exts:
            rc["crl_entry_extensions"] = exts
        entries.append(rc)
    tbs = crl.TbsCertList({
        "signature": {"algorithm": "sha256_rsa"},
        "issuer": name(spec["issuer_name"]) if "issuer_name" in spec else issuer.subject,
        "this_update": time_choice(spec["this_update"]),
    })
    if spec.get("next_update"):
        tbs["next_update"] = time_choice(spec["next_update"])
    if entries or spec.get("empty_entry_list"):
        tbs["revoked_certificates"] = entries
    exts = []
    if spec.get("aki", True):
        aki = issuer.key_identifier
        exts.append({"extn_id": "authority_key_identifier", "critical": False,
                     "extn_value": {"key_identifier": aki}})
    if "crl_number" in spec:
        exts.append({"extn_id": "crl_number", "critical": False, "extn_value": spec["crl_number"]})
    if "delta" in spec:
        exts.append({"extn_id": "delta_crl_indicator", "critical": True,
                     "extn_value": spec["delta"]})
    if "idp" in spec:
        idp = {}
        p = spec["idp"]
        if "uris" in p:
            idp["distribution_point"] = {"full_name": [
                x509.GeneralName({"uniform_resource_identifier": u}) for u in p["uris"]]}
        for flag in ("only_contains_user_certs", "only_contains_ca_certs", "indirect_crl",
                     "only_contains_attribute_certs"):
            if p.get(flag):
                idp[flag] = True
        if "only_some_reasons" in p:
            idp["only_some_reasons"] = set(p["only_some_reasons"])
        exts.append({"extn_id": "issuing_distribution_point", "critical": True,
                     "extn_value": idp})
    for raw in spec.get("extensions", []):
        exts.append(extension(crl.TBSCertListExtension, raw))
    if exts:
        tbs["crl_extensions"] = exts
    der = tbs.dump()
    if "version" in spec:
        # asn1crypto writes v2 whenever extensions are present; rewrite the field as asked.
        der = set_version(der, spec["version"])
    signature, algorithm = sign(key, der)
    # Written by hand so the to-be-signed bytes stay exactly as signed.
    algorithm_der = algos.SignedDigestAlgorithm({"algorithm": algorithm}).dump()
    bits = core.OctetBitString(signature).dump()
    body = der + algorithm_der + bits
    return b"\x30" + encode_length(len(body)) + body


def set_version(tbs_der, version):
    # Drops the version field, then writes the one asked for (None: none).
    raw = split_elements(tbs_der)
    if raw[0][0] == 0x02:
        raw = raw[1:]
    if version is not None:
        raw = [core.Integer(version).dump()] + raw
    body = b"".join(raw)
    return b"\x30" + encode_length(len(body)) + body


def split_elements(der):
    # The complete elements inside a DER SEQUENCE.
    def header(data, at):
        n = data[at + 1]
        if n < 0x80:
            return 2, n
        k = n & 0x7F
        return 2 + k, int.from_bytes(data[at + 2:at + 2 + k], "big")
    size, length = header(der, 0)
    body = der[size:size + length]
    out, at = [], 0
    while at < len(body):
        h, n = header(body, at)
        out.append(body[at:at + h + n])
        at += h + n
    return out


def indefinite_list(crl_der):
    outer = split_elements(crl_der)
    fields = split_elements(outer[0])
    for k, field in enumerate(fields):
        # The list: a SEQUENCE of SEQUENCEs that open with an INTEGER.
        inner = split_elements(field) if field[0] == 0x30 else []
        if inner and inner[0][0] == 0x30 and split_elements(inner[0])[0][0] == 0x02:
            fields[k] = b"\x30\x80" + b"".join(inner) + b"\x00\x00"
    tbs = b"".join(fields)
    body = b"\x30" + encode_length(len(tbs)) + tbs + b"".join(outer[1:])
    return b"\x30" + encode_length(len(body)) + body


def encode_length(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def cert_id(cert, issuer):
    return ocsp.CertId({
        "hash_algorithm": {"algorithm": "sha1"},
        "issuer_name_hash": issuer.subject.sha1,
        "issuer_key_hash": issuer.public_key.sha1,
        "serial_number": cert.serial_number,
    })


def make_ocsp(spec):
    if "status" in spec and spec["status"] != "successful":
        return ocsp.OCSPResponse({"response_status": spec["status"]}).dump()
    signer = load_cert(spec["signer"])
    key = load_key(spec["key"])
    responses = []
    for r in spec["responses"]:
        cert = load_cert(r["cert"])
        issuer = load_cert(r["issuer"])
        status = r.get("cert_status", "good")
        if status == "revoked":
            info = {"revocation_time": when(r["revocation_time"])}
            if "reason" in r:
                info["revocation_reason"] = r["reason"]
            cs = ocsp.CertStatus({"revoked": info})
        else:
            cs = ocsp.CertStatus({status: core.Null()})
        single = {"cert_id": cert_id(cert, issuer), "cert_status": cs,
                  "this_update": when(r["this_update"])}
        if r.get("next_update"):
            single["next_update"] = when(r["next_update"])
        responses.append(single)
    data = {
        "produced_at": when(spec["produced_at"]),
        "responses": responses,
    }
    if spec.get("by_key"):
        data["responder_id"] = ocsp.ResponderId({"by_key": signer.public_key.sha1})
    else:
        data["responder_id"] = ocsp.ResponderId({"by_name": signer.subject})
    exts = []
    if "nonce_hex" in spec:
        exts.append({"extn_id": "nonce", "critical": bool(spec.get("nonce_critical")),
                     "extn_value": bytes.fromhex(spec["nonce_hex"])})
    if "archive_cutoff" in spec:
        cutoff = core.GeneralizedTime(when(spec["archive_cutoff"])).dump()
        exts.append(extension(ocsp.ResponseDataExtension,
                              {"oid": "1.3.6.1.5.5.7.48.1.6", "value_hex": cutoff.hex()}))
    for raw in spec.get("extensions", []):
        exts.append(extension(ocsp.ResponseDataExtension, raw))
    if exts:
        data["response_extensions"] = exts
    tbs = ocsp.ResponseData(data)
    signature, algorithm = sign(key, tbs.dump())
    basic = {
        "tbs_response_data": tbs,
        "signature_algorithm": {"algorithm": algorithm},
        "signature": signature,
    }
    certs = [load_cert(c) for c in spec.get("certs", [])]
    if certs:
        basic["certs"] = certs
    return ocsp.OCSPResponse({
        "response_status": "successful",
        "response_bytes": {"response_type": "basic_ocsp_response",
                           "response": ocsp.BasicOCSPResponse(basic)},
    }).dump()


def main():
    kind, spec_path, out_path = sys.argv[1:4]
    if kind == "indefinite":
        with open(spec_path, "rb") as f:
            der = indefinite_list(f.read())
    else:
        with open(spec_path) as f:
            spec = json.load(f)
        der = make_crl(spec) if kind == "crl" else make_ocsp(spec)
    with open(out_path, "wb") as f:
        f.write(der)


if __name__ == "__main__":
    main()
