#!/usr/bin/python3
"""The roaming test peer with ArcotID logins and a roaming server on its second path.

    arcot_peer.py --dir DIR --nsmap NSMAP [--port N]

Everything of peer.py, plus the reply kind "arcot" on the signing server's path:
  {"kind": "arcot", "challenge": true}  Continue with a tqrv:ArcotIDChallenge: RoamingURL
            http://127.0.0.1:PORT/roaming, ChallengeToSign 20 random bytes in Base64 with "_"
            for "+" (kept for the next check), carried as base64Binary.
  {"kind": "arcot", "verify": "ok" | "reissued", "cert": PEM path}  checks the request's
            answer token against the kept challenge: the certificate of its [0] element, or
            for a CertToken the given PEM; EM recovered with the public exponent and the
            salted SHA-1 encoding rebuilt.  A good signature: "ok" answers OK with a bearer
            token, "reissued" Abort with "Tqrv:ReissuedCredential"; a bad one Abort with
            "Tqrv:InvalidCredentials".  Each check appends a JSON line to DIR/arcot.jsonl:
            "verified", "why", "certtoken" (the CertToken text or null), "plus" (the
            token's text held a "+"), "cert" (the SHA-256 of the certificate's DER in hex).
Requests to /roaming are the roaming server's and do not advance the replies list: a request
without credentials gets a question-and-answer challenge ("Identity", "Organization",
"Secret"); answers equal to DIR/roaming.json's "answers" get OK with a security token of
"type" (default "urn:orvane:names:arcot:securitytoken") whose Value carries a
tqrv:SecurityTokenArcotID with the bytes of the "wallet" file and the "storage" option
(default "YES"), or, with "no_arcot", an element of no known kind; other answers get Abort with
"Tqrv:InvalidCredentials".
Stopped by its process id.
"""
import argparse
import base64
import hashlib
import json
import os
import socketserver
import sys
from http.server import HTTPServer

from asn1crypto import core
from cryptography import x509
from cryptography.hazmat.primitives import serialization
from lxml import etree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "arcot")]
import peer as base  # noqa: E402
from make_wallets import mgf1  # noqa: E402

ARCOT_TYPE = "urn:orvane:names:arcot:securitytoken"
DIGEST_INFO = bytes.fromhex("3021300906052b0e03021a05000414")


def tlvs(data):
    """The (tag, contents) pairs of a run of DER elements."""
    out, i = [], 0
    while i < len(data):
        tag, n = data[i], data[i + 1]
        i += 2
        if n & 0x80:
            size, n = n & 0x7F, int.from_bytes(data[i:i + (n & 0x7F)], "big")
            i += size
        out.append((tag, data[i:i + n]))
        i += n
    return out


def check_encoding(em, message, n):
    """Why EM is not the salted SHA-1 encoding of message for modulus n, or None."""
    k = (n.bit_length() + 7) // 8
    if len(em) != k or em[-1] != 0xBC:
        return "no 0xBC"
    h, masked = em[k - 21:k - 1], em[:k - 21]
    db = bytearray(a ^ b for a, b in zip(masked, mgf1(h, k - 21)))
    t = n.to_bytes(k, "big")[0].bit_length()
    if t >= 2:
        if masked[0] >> (t - 1):
            return "top bits set"
        db[0] &= 0xFF >> (9 - t)
    if any(db[:k - 42]) or db[k - 42] != 1:
        return "DB is not zeros and 0x01"
    salt = bytes(db[k - 41:])
    if hashlib.sha1(b"\0" * 8 + DIGEST_INFO + hashlib.sha1(message).digest() + salt).digest() != h:
        return "H mismatch"
    return None


class ArcotPeer(base.Peer):
    path = "/"

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def note(self, entry):
        with open(os.path.join(self.folder, "arcot.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def sasl(self, reply, request):
        return 200, self.envelope(self.fragment(self.sasl_reply(reply, request)))

    def answer_arcot(self, reply, request):
        if reply.get("challenge"):
            raw = os.urandom(20)
            text = base64.b64encode(raw).decode().replace("+", "_")
            self.challenge = raw
            return self.sasl({"mechanisms": "Tqrv-ArcotID",
                              "arcot": {"url": self.url("/roaming"), "challenge": text.encode().hex()}}, request)
        why, certtoken, plus, cert = self.verify(request, reply.get("cert"))
        self.note({"verified": why is None, "why": why, "certtoken": certtoken, "plus": plus, "cert": cert})
        if why is not None:
            return self.sasl({"status": "Abort", "error": {"code": "Tqrv:InvalidCredentials", "reason": why}},
                             request)
        if reply.get("verify") == "reissued":
            return self.sasl({"status": "Abort", "error": {"code": "Tqrv:ReissuedCredential", "reason": "renewed"}},
                             request)
        return self.sasl({"status": "OK", "token": True, "subject": "arcot-user"}, request)

    def verify(self, request, cert_path):
        data = (request or {}).get("plain") or b""
        if data.endswith(b"\0"):
            data = data[:-1]  # the client keeps the Base64 buffer's zero byte
        text = data.decode("ascii", "replace")
        plus = "+" in text
        try:
            (tag, token), = tlvs(base64.b64decode(text.replace("_", "+")))
            version, who, signed = tlvs(token)[:3]
            if version != (0x02, b"\x01"):
                return "version", None, plus, None
            certtoken = None
            if who[0] == 0xA0:
                cert = x509.load_der_x509_certificate(who[1])
            else:
                certtoken = who[1].decode("utf-8", "replace")
                cert = x509.load_pem_x509_certificate(open(cert_path, "rb").read())
            message, algorithm, bits = tlvs(signed[1])[:3]
            message = message[1]
            if tlvs(algorithm[1])[0][1] != core.ObjectIdentifier("2.16.840.1.113862.9.2.1").contents:
                return "algorithm", certtoken, plus, None
            signature = bits[1][1:]
        except Exception as e:  # a malformed token is a refused one
            return "token: %s" % e, None, plus, None
        fingerprint = hashlib.sha256(cert.public_bytes(serialization.Encoding.DER)).hexdigest()
        if message != getattr(self, "challenge", None):
            return "not the challenge", certtoken, plus, fingerprint
        numbers = cert.public_key().public_numbers()
        k = (numbers.n.bit_length() + 7) // 8
        em = pow(int.from_bytes(signature, "big"), numbers.e, numbers.n).to_bytes(k, "big")
        return check_encoding(em, message, numbers.n), certtoken, plus, fingerprint

    def roaming(self, request):
        config_path = os.path.join(self.folder, "roaming.json")
        config = json.load(open(config_path)) if os.path.exists(config_path) else {}
        body = etree.fromstring(open(os.path.join(self.folder, "request-%d.xml" % self.count), "rb").read())
        answers = {a.get("QID"): a.text or "" for a in body.iter(self.q("tqrv", "Answer"))}
        credentials = list(body.iter(self.q("tqrv", "SASLCredentials")))
        if not credentials:
            return self.sasl({"qna": {"questions": [["Identity", "Your user id"], ["Organization", "Your organization"],
                                                    ["Secret", "The secret"]]}}, request)
        if answers != config.get("answers"):
            return self.sasl({"status": "Abort", "error": {"code": "Tqrv:InvalidCredentials", "reason": "answers"}},
                             request)
        if config.get("no_arcot"):
            value = "<other>no ArcotID here</other>"
        else:
            value = '<tqrv:SecurityTokenArcotID StorageOption="%s">%s</tqrv:SecurityTokenArcotID>' % (
                config.get("storage", "YES"), base64.b64encode(open(config["wallet"], "rb").read()).decode())
        token = ("<tqrv:SecurityToken><tqrv:Server>roaming</tqrv:Server><tqrv:Type>%s</tqrv:Type><tqrv:Value>%s"
                 "</tqrv:Value></tqrv:SecurityToken>") % (config.get("type", ARCOT_TYPE), value)
        text = self.sasl_reply({"status": "OK"}, request)
        at = text.index("<tqrv:Status>")
        return 200, self.envelope(self.fragment(text[:at] + token + text[at:]))

    def reply(self, request=None):
        if self.path.startswith("/roaming"):
            self.first = getattr(self, "first", 1) + 1  # the signing server's list does not move
            return self.roaming(request)
        return super().reply(request)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--nsmap", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    peer = ArcotPeer(args.dir, base.read_nsmap(args.nsmap))

    class Handler(base.handler_for(peer)):
        def do_POST(self):
            peer.path = self.path
            super().do_POST()

    socketserver.TCPServer.allow_reuse_address = True
    server = HTTPServer(("127.0.0.1", args.port), Handler)
    peer.port = server.server_address[1]
    port_file = os.path.join(args.dir, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(peer.port))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
