#!/usr/bin/python3
# Writes time-stamp tokens with chosen fields for the tests: a TSTInfo made with asn1crypto,
# signed by `openssl cms -sign -binary -nodetach -econtent_type id-smime-ct-TSTInfo`.
#
# Usage: tst_token.py folder spec.json out.der, run over a folder made by make_tsa.sh.  The
# spec (JSON), every key optional:
#   "data_hex"    the bytes the imprint covers (default "hello"), or "imprint_hex" itself
#   "hash"        digest of the imprint: sha1, sha256 (default), ...
#   "hash_oid"    a dotted identifier written instead of the digest's
#   "nonce"       an integer (default none)
#   "policy"      dotted identifier (default 1.2.3.4.1)
#   "version"     default 1
#   "gen_time"    YYYYMMDDHHMMSSZ (default now)
#   "tsa"         {"dir": "<name>"} the subject of <name>.pem, {"uri": "..."}, or none
#   "extensions"  [{"oid": "...", "critical": true, "value_hex": "0500"}]
#   "signers"     names of the signing authorities (default ["tsa"]); more than one: several
#                 signer infos
#   "certs"       further certificates to carry (names)
#   "nocerts"     carry no certificate at all
#   "accuracy"    {"seconds": s, "millis": ms, "micros": us} (default {"seconds": 1}); null: none
#   "econtent"    the encapsulated content type (default id-smime-ct-TSTInfo)
import datetime
import hashlib
import json
import os
import subprocess
import sys

from asn1crypto import algos, core, tsp, x509

folder, spec_path, out = sys.argv[1:4]
with open(spec_path) as f:
    spec = json.load(f)


def cert(name):
    with open(os.path.join(folder, name + ".der"), "rb") as f:
        return x509.Certificate.load(f.read())


hash_name = spec.get("hash", "sha256")
if "imprint_hex" in spec:
    imprint = bytes.fromhex(spec["imprint_hex"])
else:
    imprint = hashlib.new(hash_name, bytes.fromhex(spec.get("data_hex", b"hello".hex()))).digest()
algorithm = spec.get("hash_oid", hash_name)
when = spec.get("gen_time")
gen_time = (datetime.datetime.strptime(when, "%Y%m%d%H%M%SZ").replace(tzinfo=datetime.timezone.utc)
            if when else datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0))

info = {
    "version": spec.get("version", 1),
    "policy": spec.get("policy", "1.2.3.4.1"),
    "message_imprint": {"hash_algorithm": {"algorithm": algorithm, "parameters": core.Null()},
                        "hashed_message": imprint},
    "serial_number": spec.get("serial", 1),
    "gen_time": gen_time,
}
accuracy = spec.get("accuracy", {"seconds": 1})
if accuracy is not None:
    info["accuracy"] = accuracy
if "nonce" in spec:
    info["nonce"] = spec["nonce"]
tsa = spec.get("tsa")
if tsa and "dir" in tsa:
    info["tsa"] = x509.GeneralName(name="directory_name", value=cert(tsa["dir"]).subject)
elif tsa and "uri" in tsa:
    info["tsa"] = x509.GeneralName(name="uniform_resource_identifier", value=tsa["uri"])
tst = tsp.TSTInfo(info)


def tlv(tag, body):
    n = len(body)
    size = bytes([n]) if n < 0x80 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes(
        (n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + size + body


der = tst.dump()
if spec.get("extensions"):
    # extensions [1] IMPLICIT Extensions, appended to the TSTInfo's fields
    items = b""
    for e in spec["extensions"]:
        body = core.ObjectIdentifier(e["oid"]).dump()
        if e.get("critical"):
            body += core.Boolean(True).dump()
        body += core.OctetString(bytes.fromhex(e.get("value_hex", "0500"))).dump()
        items += tlv(0x30, body)
    der = tlv(0x30, core.Sequence.load(der).contents + tlv(0xA1, items))
with open(out + ".tst", "wb") as f:
    f.write(der)

args = ["openssl", "cms", "-sign", "-binary", "-nodetach", "-econtent_type",
        spec.get("econtent", "id-smime-ct-TSTInfo"),
        "-in", out + ".tst", "-outform", "DER", "-out", out, "-md", "sha256", "-nosmimecap"]
for signer in spec.get("signers", ["tsa"]):
    args += ["-signer", os.path.join(folder, signer + ".pem"),
             "-inkey", os.path.join(folder, signer + ".key")]
if spec.get("nocerts"):
    args.append("-nocerts")
extra = spec.get("certs", [])
if extra:
    bundle = out + ".certs.pem"
    with open(bundle, "w") as f:
        for name in extra:
            with open(os.path.join(folder, name + ".pem")) as c:
                f.write(c.read())
    args += ["-certfile", bundle]
subprocess.run(args, check=True, capture_output=True)
