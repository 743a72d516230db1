"""ArcotID logins of the signing-server mode (loaded by peer.py beside it).

When demand.json's "auth" names "Tqrv-ArcotID" and not "PLAIN", the server offers ArcotID only:
a SASLRequest offering it without credentials gets Continue with a tqrv:ArcotIDChallenge
(RoamingURL the peer's /roaming, 20 random bytes to sign, kept for the answer); one with
credentials has its answer token checked against the kept challenge with the certificate the
token carries (arcot_peer.py's check), which must be demand's "arcot_cert" (a PEM file) when
it names one. A good signature is OK with a bearer token whose
assertion names demand's "arcot_user" (default "alice"); a bad one, or a request that does not
offer the mechanism, Abort ("Tqrv:InvalidCredentials", "Tqrv:AuthMechNotAccepted"). Each check
appends {"verified", "why", "cert"} to DIR/arcot.jsonl. Anything else is served as peer.py
serves it.
"""
import base64
import hashlib
import json
import os
import sys

from lxml import etree

HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)
from arcot_peer import check_encoding, tlvs  # noqa: E402

MECHANISM = "Tqrv-ArcotID"


def check(token_text, challenge, known):
    """None when token_text (the credential's Base64 text) signs challenge with the certificate
    of the PEM file known (any, when None), else why not; and the SHA-256 of the certificate."""
    from cryptography import x509
    from cryptography.hazmat.primitives import serialization
    try:
        (_, token), = tlvs(base64.b64decode(token_text.replace("_", "+")))
        version, who, signed = tlvs(token)[:3]
        if version != (0x02, b"\x01") or who[0] != 0xA0:
            return "the token's version or signer", None
        cert = x509.load_der_x509_certificate(who[1])
        message, _, bits = tlvs(signed[1])[:3]
        message, signature = message[1], bits[1][1:]
    except Exception as e:  # a malformed token is a refused one
        return "token: %s" % e, None
    fingerprint = hashlib.sha256(cert.public_bytes(serialization.Encoding.DER)).hexdigest()
    if known and x509.load_pem_x509_certificate(open(known, "rb").read()) != cert:
        return "not the user's ArcotID", fingerprint
    if message != challenge:
        return "not the challenge", fingerprint
    numbers = cert.public_key().public_numbers()
    k = (numbers.n.bit_length() + 7) // 8
    em = pow(int.from_bytes(signature, "big"), numbers.e, numbers.n).to_bytes(k, "big")
    return check_encoding(em, message, numbers.n), fingerprint


def register(server_class):
    plain = server_class.SERVICES["SASLRequest"]

    def serve(server, request, entry, demand, base):
        auth = demand.get("auth", ["PLAIN"])
        if MECHANISM not in auth or "PLAIN" in auth:
            return plain(server, request, entry, demand, base)
        tq = server.tq
        mechanisms = request.get("mechanisms", "")
        entry["mechanisms"] = mechanisms
        session = request.get("SessionId") or "A%d" % server.counts.get("SASLRequest", 0)
        response = etree.Element(tq("SASLResponse"), nsmap={"tqrv": server.peer.ns["tqrv"]})
        response.set("mechanisms", MECHANISM)
        response.set("SessionId", session)

        def abort(code, reason):
            entry["status"] = "Abort"
            etree.SubElement(response, tq("Status")).text = "Abort"
            error = etree.SubElement(response, tq("Error"))
            etree.SubElement(error, tq("Code")).text = code
            etree.SubElement(error, tq("Reason")).text = reason
            return 200, server.envelope(response)

        if MECHANISM not in mechanisms.split(" "):
            return abort("Tqrv:AuthMechNotAccepted", "Only ArcotID logins are accepted")
        data = request.find(tq("SASLCredentials") + "/" + tq("base64"))
        if data is None or not data.text:
            server.arcot_challenge = os.urandom(20)
            challenge = etree.SubElement(etree.SubElement(response, tq("SASLChallenge")), tq("xml"))
            arcot = etree.SubElement(challenge, tq("ArcotIDChallenge"))
            etree.SubElement(arcot, tq("RoamingURL")).text = base + "/roaming"
            # The text to sign is Base64 with "_" for "+", carried as base64Binary.
            text = base64.b64encode(server.arcot_challenge).decode().replace("+", "_")
            etree.SubElement(arcot, tq("ChallengeToSign")).text = base64.b64encode(text.encode()).decode()
            etree.SubElement(response, tq("Status")).text = "Continue"
            return 200, server.envelope(response)
        text = base64.b64decode(data.text).rstrip(b"\0").decode("ascii", "replace")
        why, cert = check(text, getattr(server, "arcot_challenge", None), demand.get("arcot_cert"))
        with open(os.path.join(server.folder, "arcot.jsonl"), "a") as f:
            f.write(json.dumps({"verified": why is None, "why": why, "cert": cert}) + "\n")
        if why is not None:
            return abort("Tqrv:InvalidCredentials", "The ArcotID did not sign the challenge")
        entry["status"] = "OK"
        token = etree.SubElement(response, tq("SecurityToken"))
        etree.SubElement(token, tq("Server")).text = "peer"
        etree.SubElement(token, tq("Type")).text = "urn:orvane:names:tarvix:security:authentication:saml:bearer:1.0"
        bearer = etree.SubElement(etree.SubElement(token, tq("Value")), tq("SecurityTokenOrvaneSAMLBearer"))
        bearer.append(server.issue(demand.get("arcot_user", "alice"), demand.get("nocache"),
                                   demand.get("lifetime", 3600)))
        etree.SubElement(response, tq("Status")).text = "OK"
        return 200, server.envelope(response)

    server_class.register("SASLRequest", serve)
