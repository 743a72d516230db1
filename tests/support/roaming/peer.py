#!/usr/bin/python3
"""A roaming signing server for the tests, on 127.0.0.1.

    peer.py --dir DIR --nsmap NSMAP [--port N]

Listens on port N (default: a free one), writes the port to DIR/port once it listens and
appends one JSON line per request to DIR/requests.jsonl: "element" (the local name of the
Body's first element), "content_type", "length", "file" (the request's bytes, kept as
DIR/request-N.xml) and "header" (the local names of the SOAP header's children).  The
namespace URIs come from the generated namespace table NSMAP, so peer and bindings agree.

What it answers comes from DIR/replies.json, read at every request: a list of replies used
in turn (the last one stays; a new file starts at its first), each an object with "kind":
  envelope  "status" (default 200) and "body": XML of the Body's child, prefixes as in NSMAP
  fault12   "status" (500 or 400), "reason", and optionally "error": {code, reason, url}
            as a tqrv:Error in the Detail
  fault11   a SOAP 1.1 fault with "faultstring", HTTP 500
  status    that HTTP "status" with an empty body
  raw       "status" and "hex": the bytes of the body as they are
  hostile   "shape": "doctype" (nested entities), "nested" (100,000 nested elements),
            "repeated" (a million repeated elements), "bigtext" (a 64 MiB text node)
  sasl      a tqrv:SASLResponse (SASLAuthenticate), see sasl_reply: "mechanisms" (default:
            the first name of the request; "" for none), "status" (default "Continue"),
            "session" ("other": a SessionId unlike the conversation's), "qna" {header,
            questions [[QID, text]...], footer}, "arcot" {url, challenge (hex)}, "base64"
            (challenge bytes, hex), "token" (a
            bearer token for "subject", its assertion signed with DIR/signer.key; "nocache"
            adds a DoNotCacheCondition), "error" {code, reason, url}, "plain" (OK with a token
            when sasl-sample-server accepts the request's PLAIN message against DIR/sasldb,
            else Abort with "Tqrv:InvalidCredentials").
SASL requests are also logged with "mechanisms", "session" (the request's SessionId or null)
and "answers" ([[QID, text]...] of a tqrv:QnACredential).  One SessionId is kept per
conversation: a request without one starts a new conversation.
Signing-server mode (DIR holds "users", as make_keys.sh writes it, and no replies.json):
    peer.py --dir DIR [--nsmap NSMAP] [--port N]
serves each request by its Body element through SERVICES (one entry per request kind; other
modules add theirs with register): ServerConfigRequest, SASLRequest (PLAIN against DIR/users;
OK with a bearer token whose signed assertion names the user for an hour), UserCertRequest,
SignRequest (kinds PKCS#1, detached CMS, CMS over a SHA-1 digest, and size predictions),
DecryptRequest (PKCS#1 v1.5) and EnrollRequest (HTML-form enrollment).  UserCert, Sign and
Decrypt need an assertion the peer issued (C14N-equal, not expired) in wsse:Security and its
subject as UserID.  What is served on demand comes from DIR/demand.json, read at every request:
  versions [min, max] (numbers or "nan"), signing, exchange (booleans), decrypt (true, false or
  null for absent), auth [Type...] (default ["PLAIN"]), enroll [[Type, URL or null]...]
  (default: one HTML-form server at the peer's /enroll), nocache (assertions carry a
  DoNotCacheCondition), lifetime (seconds an assertion is valid, default 3600), chains (the
  end entities UserCert lists, of "alice" and "alice2", default both, in that order), sha1_only
  (Sign with any other digest: Tqrv:UnsupportedDigestAlgorithm), replay (Sign answers a
  valid signature over the digest of other bytes, as a replayed answer would), enroll_replies [{status,
  session ("other", "none"), challenge (false for none), inband, url, token,
  error {code, reason}}...] used in turn, the last one staying (default: Continue with an
  out-of-band page, then OK), and faults {Element: [reply or null, ...]}: the n-th request of
  that element gets the n-th entry instead of its answer (null: served as usual; the request
  is served and logged either way, with "fault" naming the kind given instead); a reply is
  one of the kinds above, or {"kind": "tqrv", "code": N} (a SOAP 1.2 fault whose tqrv:Error
  names server fault N), or {"kind": "cut"} (the answer's first half, as a complete body); a
  "sasl" reply to a SASLRequest answers that request's offer and conversation.
The log lines add what was asked: "user", "assertion" (the serial of the issued assertion the
header carried, else null), "digest" (hex), "digest_method", "signature_type", "predict",
"options" ([[name, {attributes}]...] of OptionalInputs), "answer_file" (a signature's bytes as
answered, kept as DIR/signature-N.der), "key", "cipher_length", "status",
"session" (an Enroll request's SessionId).
Further request kinds come from modules beside this file named peer_*.py: each one's
register(SigningServer) adds its entries with SigningServer.register.
Stopped by its process id.
"""
import argparse
import base64
import hashlib
import datetime
import glob
import importlib.util
import json
import subprocess
import os
import re
import socketserver
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer

from lxml import etree

SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/"
# The generated namespace table's entries, used when no table is given.
NAMESPACES = {
    "SOAP-ENV": "http://www.w3.org/2003/05/soap-envelope",
    "SOAP-ENC": "http://www.w3.org/2003/05/soap-encoding",
    "xsi": "http://www.w3.org/2001/XMLSchema-instance",
    "xsd": "http://www.w3.org/2001/XMLSchema",
    "saml": "urn:oasis:names:tc:SAML:1.0:assertion",
    "dsig": "http://www.w3.org/2000/09/xmldsig#",
    "dss": "urn:oasis:names:tc:dss:1.0:core:schema",
    "wsse": "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd",
    "tqrv": "urn:orvane:names:tarvix:tqrv",
}
BEARER = "urn:orvane:names:tarvix:security:authentication:saml:bearer:1.0"
HTMLFORMS = "urn:orvane:names:tarvix:security:enrollment:htmlForms:1.0"
# Server fault names by code.
FAULTS = ["MalformedRequest", "ProtocolVersionNotSupported", "LanguageNotSupported",
          "ServerConfigRequestError", "InvalidSessionId", "AuthMechNotAccepted", "InvalidCredentials",
          "AuthMechSpecificError", "AuthInfoMissing", "FreshAuthenticationRequired", "UserNotAuthorized",
          "UserIdMismatch", "ReissuedCredential", "CredTypeNotSupported", "CorruptedCredential",
          "NotEnrolled", "CredentialNotFound", "MultipleCredentialsFound", "UnsupportedSignatureType",
          "UnsupportedDigestAlgorithm", "MetaDataProcessing", "TimestampUnsupported", "RevInfoUnsupported",
          "UnsupportedOption", "TemporaryError", "InternalError"]


def read_nsmap(path):
    table = {}
    for prefix, uri in re.findall(r'\{\s*"([^"]+)",\s*"([^"]+)"', open(path).read()):
        table.setdefault(prefix, uri)
    return table


class Peer:
    def __init__(self, folder, namespaces):
        self.folder = folder
        self.ns = namespaces
        self.count = 0
        self.env = namespaces["SOAP-ENV"]
        # The signing-server mode, when the folder holds make_keys.sh's users.
        self.signing = SigningServer(self) if os.path.exists(os.path.join(folder, "users")) else None

    def q(self, prefix, name):
        return "{%s}%s" % (self.ns[prefix], name)

    def fragment(self, xml):
        decls = " ".join('xmlns:%s="%s"' % (p, u) for p, u in self.ns.items()
                         if re.match(r"^[A-Za-z][\w-]*$", p))
        wrapper = etree.fromstring(("<w %s>%s</w>" % (decls, xml)).encode())
        return list(wrapper)

    def envelope(self, children):
        nsmap = {"SOAP-ENV": self.env, "tqrv": self.ns["tqrv"]}
        envelope = etree.Element(self.q("SOAP-ENV", "Envelope"), nsmap=nsmap)
        body = etree.SubElement(envelope, self.q("SOAP-ENV", "Body"))
        for child in children:
            body.append(child)
        return etree.tostring(envelope, xml_declaration=True, encoding="UTF-8")

    def fault12(self, reply):
        env = self.env
        fault = etree.Element("{%s}Fault" % env)
        code = etree.SubElement(fault, "{%s}Code" % env)
        value = etree.SubElement(code, "{%s}Value" % env)
        value.text = "SOAP-ENV:" + ("Sender" if reply.get("status") == 400 else "Receiver")
        reason = etree.SubElement(fault, "{%s}Reason" % env)
        text = etree.SubElement(reason, "{%s}Text" % env)
        text.set("{http://www.w3.org/XML/1998/namespace}lang", "en")
        text.text = reply.get("reason", "")
        error = reply.get("error")
        if error is not None:
            detail = etree.SubElement(fault, "{%s}Detail" % env)
            element = etree.SubElement(detail, self.q("tqrv", "Error"))
            for name in ("Code", "Reason", "URL"):
                if name.lower() in error:
                    etree.SubElement(element, self.q("tqrv", name)).text = error[name.lower()]
        return self.envelope([fault])

    def fault11(self, reply):
        envelope = etree.Element("{%s}Envelope" % SOAP11, nsmap={"SOAP-ENV": SOAP11})
        body = etree.SubElement(envelope, "{%s}Body" % SOAP11)
        fault = etree.SubElement(body, "{%s}Fault" % SOAP11)
        etree.SubElement(fault, "faultcode").text = "SOAP-ENV:Server"
        etree.SubElement(fault, "faultstring").text = reply.get("faultstring", "")
        return etree.tostring(envelope, xml_declaration=True, encoding="UTF-8")

    def hostile(self, shape):
        start = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" xmlns:tqrv="%s">'
                 "<SOAP-ENV:Body><tqrv:UserCertResponse>" % (self.env, self.ns["tqrv"]))
        end = "</tqrv:UserCertResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"
        if shape == "doctype":
            entities = '<!ENTITY a "aaaaaaaaaa">' + "".join(
                '<!ENTITY %s "%s">' % (chr(98 + i), ("&%s;" % chr(97 + i)) * 10) for i in range(8))
            return ('<?xml version="1.0"?><!DOCTYPE SOAP-ENV:Envelope [%s]>' % entities +
                    start[len('<?xml version="1.0"?>'):] + "<tqrv:UserID>&i;</tqrv:UserID>" + end).encode()
        if shape == "nested":
            return (start + "<tqrv:UserID>a</tqrv:UserID>" + "<x>" * 100000 + "</x>" * 100000 + end).encode()
        if shape == "repeated":
            return (start + "<tqrv:UserID>a</tqrv:UserID>" +
                    "<tqrv:UserCertChain><tqrv:Type>t</tqrv:Type></tqrv:UserCertChain>" * 1000000 + end).encode()
        return (start + "<tqrv:UserID>" + "a" * (64 << 20) + "</tqrv:UserID>" + end).encode()

    def signer(self):
        key = os.path.join(self.folder, "signer.key")
        if not os.path.exists(key):
            subprocess.run(["openssl", "req", "-x509", "-nodes", "-days", "2", "-subj", "/CN=peer",
                            "-newkey", "rsa:2048", "-keyout", key, "-out",
                            os.path.join(self.folder, "signer.pem")],
                           check=True, capture_output=True)
        return key

    def assertion(self, subject, nocache, lifetime=3600):
        """A signed saml:Assertion, as text, without its own saml namespace declaration."""
        saml = "urn:oasis:names:tc:SAML:1.0:assertion"
        now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        fmt = "%Y-%m-%dT%H:%M:%SZ"
        self.serial = getattr(self, "serial", 0) + 1
        cache = "<saml:DoNotCacheCondition/>" if nocache else ""
        template = (
            '<saml:Assertion xmlns:saml="%s" MajorVersion="1" MinorVersion="1" AssertionID="A%d" '
            'Issuer="peer" IssueInstant="%s"><saml:Conditions NotBefore="%s" NotOnOrAfter="%s">%s'
            '</saml:Conditions><saml:AuthenticationStatement AuthenticationMethod="urn:m" '
            'AuthenticationInstant="%s"><saml:Subject><saml:NameIdentifier Format="urn:f">%s'
            '</saml:NameIdentifier></saml:Subject></saml:AuthenticationStatement>'
            '<dsig:Signature xmlns:dsig="http://www.w3.org/2000/09/xmldsig#"><dsig:SignedInfo>'
            '<dsig:CanonicalizationMethod Algorithm="http://www.w3.org/2001/10/xml-exc-c14n#"/>'
            '<dsig:SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>'
            '<dsig:Reference URI="#A%d"><dsig:Transforms>'
            '<dsig:Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>'
            '<dsig:Transform Algorithm="http://www.w3.org/2001/10/xml-exc-c14n#"/></dsig:Transforms>'
            '<dsig:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>'
            '<dsig:DigestValue/></dsig:Reference></dsig:SignedInfo><dsig:SignatureValue/>'
            '</dsig:Signature></saml:Assertion>') % (
                saml, self.serial, now.strftime(fmt), now.strftime(fmt),
                (now + datetime.timedelta(seconds=lifetime)).strftime(fmt), cache, now.strftime(fmt),
                subject, self.serial)
        path = os.path.join(self.folder, "assertion-%d.xml" % self.serial)
        with open(path + ".in", "w") as f:
            f.write(template)
        subprocess.run(["xmlsec1", "--sign", "--privkey-pem", self.signer(), "--id-attr:AssertionID",
                        saml + ":Assertion", "--output", path, path + ".in"],
                       check=True, capture_output=True)
        text = open(path).read()
        text = re.sub(r"^<\?xml[^>]*\?>\s*", "", text)
        return text.replace(' xmlns:saml="%s"' % saml, "", 1)

    def plain_ok(self, message):
        conf = os.path.join(self.folder, "sasl")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "sample.conf"), "w") as f:
            f.write("pwcheck_method: auxprop\nauxprop_plugin: sasldb\nsasldb_path: %s\nmech_list: PLAIN\n"
                    % os.path.join(self.folder, "sasldb"))
        lines = "C: %s\nC: %s\n" % (base64.b64encode(b"PLAIN").decode(), base64.b64encode(message).decode())
        env = dict(os.environ, SASL_CONF_PATH=conf)
        try:
            out = subprocess.run(["sasl-sample-server", "-m", "PLAIN", "-s", "rcmd", "-u", "example.org"],
                                 input=lines.encode(), capture_output=True, env=env, timeout=20).stdout
        except subprocess.TimeoutExpired:
            return None
        text = out.decode("utf-8", "replace")
        if "Negotiation complete" not in text:
            return None
        found = re.search(r"Username: (\S+)", text)
        return found.group(1) if found else None

    def sasl_reply(self, reply, request):
        tq = lambda name: self.q("tqrv", name)
        response = etree.Element(tq("SASLResponse"), nsmap={"tqrv": self.ns["tqrv"]})
        names = reply.get("mechanisms", request["mechanisms"].split(" ")[0] if request["mechanisms"] else "")
        response.set("mechanisms", names)
        session = request["session"]
        if not session:
            self.conversations = getattr(self, "conversations", 0) + 1
            session = "S%d" % self.conversations
        if reply.get("session") == "other":
            session = session + "-other"
        response.set("SessionId", session)
        status = reply.get("status", "Continue")
        token_subject = reply.get("subject", "alice") if reply.get("token") else None
        error = reply.get("error")
        if reply.get("plain"):
            user = self.plain_ok(request["plain"] or b"")
            if user:
                status, token_subject = "OK", user
            else:
                status, error = "Abort", {"code": "Tqrv:InvalidCredentials", "reason": "refused"}
        challenge = None
        if "arcot" in reply:
            challenge = etree.SubElement(response, tq("SASLChallenge"))
            arcot = etree.SubElement(etree.SubElement(challenge, tq("xml")), tq("ArcotIDChallenge"))
            etree.SubElement(arcot, tq("RoamingURL")).text = reply["arcot"]["url"]
            etree.SubElement(arcot, tq("ChallengeToSign")).text = base64.b64encode(
                bytes.fromhex(reply["arcot"]["challenge"])).decode()
        if "qna" in reply or "base64" in reply:
            challenge = etree.SubElement(response, tq("SASLChallenge"))
            if "base64" in reply:
                etree.SubElement(challenge, tq("base64")).text = base64.b64encode(
                    bytes.fromhex(reply["base64"])).decode()
            if "qna" in reply:
                qna = etree.SubElement(etree.SubElement(challenge, tq("xml")), tq("QnAChallenge"))
                if reply["qna"].get("header"):
                    etree.SubElement(qna, tq("Header")).text = reply["qna"]["header"]
                for qid, text in reply["qna"].get("questions", []):
                    q = etree.SubElement(qna, tq("Question"))
                    q.set("QID", qid)
                    q.text = text
                if reply["qna"].get("footer"):
                    etree.SubElement(qna, tq("Footer")).text = reply["qna"]["footer"]
        body = etree.tostring(response).decode()
        extra = ""
        if token_subject:
            extra += ("<tqrv:SecurityToken><tqrv:Server>%s</tqrv:Server><tqrv:Type>urn:orvane:saml:bearer"
                      "</tqrv:Type><tqrv:Value><tqrv:SecurityTokenOrvaneSAMLBearer>%s"
                      "</tqrv:SecurityTokenOrvaneSAMLBearer></tqrv:Value></tqrv:SecurityToken>") % (
                          "peer", self.assertion(token_subject, reply.get("nocache")))
        extra += "<tqrv:Status>%s</tqrv:Status>" % status
        if error:
            extra += "<tqrv:Error><tqrv:Code>%s</tqrv:Code>" % error["code"]
            if "reason" in error:
                extra += "<tqrv:Reason>%s</tqrv:Reason>" % error["reason"]
            if "url" in error:
                extra += "<tqrv:URL>%s</tqrv:URL>" % error["url"]
            extra += "</tqrv:Error>"
        if body.endswith("/>"):
            body = body[:-2] + ">" + "</tqrv:SASLResponse>"
        close = body.rindex("</")
        return body[:close] + extra + body[close:]

    def reply(self, request=None):
        path = os.path.join(self.folder, "replies.json")
        replies = json.load(open(path)) if os.path.exists(path) else [{"kind": "status", "status": 500}]
        # A new replies file starts its list anew.
        stamp = (os.stat(path).st_ino, os.stat(path).st_mtime_ns) if os.path.exists(path) else None
        if stamp != getattr(self, "stamp", None):
            self.stamp, self.first = stamp, self.count
        reply = replies[min(self.count - getattr(self, "first", 1), len(replies) - 1)]
        return self.answer_with(reply, request)

    def answer_with(self, reply, request=None):
        kind = reply["kind"]
        answer = getattr(self, "answer_" + kind, None)  # kinds of a subclass (arcot_peer.py)
        if answer:
            return answer(reply, request)
        if kind == "envelope":
            return reply.get("status", 200), self.envelope(self.fragment(reply["body"]))
        if kind == "fault12":
            return reply.get("status", 500), self.fault12(reply)
        if kind == "fault11":
            return 500, self.fault11(reply)
        if kind == "hostile":
            return 200, self.hostile(reply["shape"])
        if kind == "sasl":
            return 200, self.envelope(self.fragment(self.sasl_reply(reply, request)))
        if kind == "raw":
            return reply.get("status", 200), bytes.fromhex(reply["hex"])
        return reply["status"], b""

    def serve(self, content_type, body, base):
        """A signing-server answer; the request is logged once it is known what was asked."""
        entry = self.entry(content_type, body)
        try:
            root = etree.fromstring(body, etree.XMLParser(resolve_entities=False))
            request = SigningServer.body(root)
            status, answer = self.signing.answer(entry["element"], request, entry, base)
        except etree.XMLSyntaxError as e:
            entry["error"] = str(e)
            status, answer = 400, b""
        self.write_log(entry)
        return status, answer

    def entry(self, content_type, body):
        name = "request-%d.xml" % self.count
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(body)
        entry = {"element": "", "header": [], "content_type": content_type,
                 "length": len(body), "file": name}
        try:
            root = etree.fromstring(body, etree.XMLParser(resolve_entities=False))
            for part in root:
                if etree.QName(part).localname == "Body" and len(part):
                    entry["element"] = etree.QName(part[0]).localname
                if etree.QName(part).localname == "Header":
                    entry["header"] = [etree.QName(c).localname for c in part]
        except etree.XMLSyntaxError:
            pass
        return entry

    def write_log(self, entry):
        with open(os.path.join(self.folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def log(self, content_type, body):
        entry = self.entry(content_type, body)
        try:
            root = etree.fromstring(body, etree.XMLParser(resolve_entities=False))
            request = SigningServer.body(root)
            if request is not None and entry["element"] == "SASLRequest":
                sasl = request
                entry["mechanisms"] = sasl.get("mechanisms", "")
                entry["session"] = sasl.get("SessionId")
                entry["answers"] = [[a.get("QID"), a.text or ""] for a in sasl.iter(self.q("tqrv", "Answer"))]
                raw = [e.text for e in sasl.iter(self.q("tqrv", "base64"))]
                self.last_sasl = {"mechanisms": entry["mechanisms"], "session": entry["session"],
                                  "plain": base64.b64decode(raw[0]) if raw and raw[0] else None}
        except etree.XMLSyntaxError as e:
            entry["error"] = str(e)
        self.write_log(entry)
        return getattr(self, "last_sasl", None) if "mechanisms" in entry else None


class SigningServer:
    """The signing-server mode: answers by the request's Body element through SERVICES."""

    SERVICES = {}

    @classmethod
    def register(cls, element, serve):
        """serve(server, request element, log entry, demand, base URL) -> (HTTP status, body)."""
        cls.SERVICES[element] = serve

    def __init__(self, peer):
        self.peer = peer
        self.folder = peer.folder
        self.issued = {}    # serial -> (exclusive C14N of the assertion, subject, not-on-or-after)
        self.counts = {}    # request element -> how many came since demand.json changed
        self.enrolls = 0
        self.stamp = None

    def tq(self, name):
        return self.peer.q("tqrv", name)

    def demand(self):
        path = os.path.join(self.folder, "demand.json")
        stamp = (os.stat(path).st_ino, os.stat(path).st_mtime_ns) if os.path.exists(path) else None
        if stamp != self.stamp:
            self.stamp, self.counts, self.enrolls = stamp, {}, 0
        return json.load(open(path)) if stamp else {}

    def users(self):
        table = {}
        for line in open(os.path.join(self.folder, "users")):
            name, _, password = line.rstrip("\n").partition(" ")
            if name:
                table[name] = password
        return table

    def pem(self, name):
        return open(os.path.join(self.folder, name + ".pem"), "rb").read()

    def der(self, name):
        from cryptography import x509
        from cryptography.hazmat.primitives import serialization
        return x509.load_pem_x509_certificate(self.pem(name)).public_bytes(serialization.Encoding.DER)

    def key(self, name):
        from cryptography.hazmat.primitives import serialization
        return serialization.load_pem_private_key(
            open(os.path.join(self.folder, name + ".key"), "rb").read(), None)

    def envelope(self, element):
        return self.peer.envelope([element])

    def fault(self, code, reason=""):
        return 500, self.peer.fault12({"reason": reason, "error": {
            "code": "Tqrv:" + FAULTS[code], "reason": reason or FAULTS[code]}})

    def answer(self, element, root, entry, base):
        demand = self.demand()
        n = self.counts.get(element, 0)
        self.counts[element] = n + 1
        planned = demand.get("faults", {}).get(element, [])
        reply = planned[n] if n < len(planned) else None
        serve = self.SERVICES.get(element)
        if serve is None:
            return self.fault(0, "no such operation")
        # Served in any case, so that the log says what was asked.
        status, body = serve(self, root, entry, demand, base)
        if reply is None:
            return status, body
        entry["fault"] = reply["kind"]
        if reply["kind"] == "tqrv":
            return self.fault(reply["code"], reply.get("reason", ""))
        if reply["kind"] == "cut":
            return status, body[:len(body) // 2]
        # A scripted SASL answer reads the offer and the conversation of this request.
        sasl = {"mechanisms": root.get("mechanisms", ""), "session": root.get("SessionId"), "plain": None}
        return self.peer.answer_with(reply, sasl if element == "SASLRequest" else None)

    # The request's Body element and the texts of its children.
    @staticmethod
    def body(root):
        for part in root:
            if etree.QName(part).localname == "Body" and len(part):
                return part[0]
        return None

    def child(self, element, name):
        found = element.find(self.tq(name)) if element is not None else None
        return found

    def text(self, element, name):
        found = self.child(element, name)
        return (found.text or "").strip() if found is not None else None

    def caller(self, request, entry):
        """The user of a request and no refusal, or None and the fault that refuses it: the
        header must carry an assertion the peer issued, for the request's UserID."""
        root = request.getroottree().getroot()
        entry["user"] = self.text(request, "UserID")
        entry["assertion"] = None
        saml = self.peer.ns["saml"]
        for part in root:
            if etree.QName(part).localname != "Header":
                continue
            for security in part:
                for assertion in security.iter("{%s}Assertion" % saml):
                    c14n = etree.tostring(assertion, method="c14n", exclusive=True)
                    for serial, (issued, subject, until) in self.issued.items():
                        if issued == c14n:
                            entry["assertion"] = serial
                            if until <= datetime.datetime.now(datetime.timezone.utc):
                                return None, self.fault(9, "The login has expired")
                            if subject != entry["user"]:
                                return None, self.fault(11, "The user is not the one logged in")
                            return subject, None
        return None, self.fault(9, "Log in first")

    def chain_for(self, request):
        """The key a request names (its KeyInfo's certificate), alice's by default."""
        dsig = self.peer.ns["dsig"]
        for cert in request.iter("{%s}X509Certificate" % dsig):
            try:
                if base64.b64decode(cert.text or "") == self.der("alice2"):
                    return "alice2", "ca2"
            except ValueError:
                pass
        return "alice", "ca"

    def issue(self, subject, nocache, lifetime):
        """A new signed assertion for subject, as an element, kept to check headers against."""
        now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        text = self.peer.assertion(subject, nocache, lifetime)
        saml = self.peer.ns["saml"]
        element = etree.fromstring(text.replace("<saml:Assertion ", '<saml:Assertion xmlns:saml="%s" ' % saml, 1))
        until = now + datetime.timedelta(seconds=lifetime)
        self.issued[self.peer.serial] = (etree.tostring(element, method="c14n", exclusive=True), subject, until)
        return element

def serve_config(server, request, entry, demand, base):
    tq = server.tq
    response = etree.Element(tq("ServerConfigResponse"), nsmap={"tqrv": server.peer.ns["tqrv"]})
    low, high = demand.get("versions", [1.0, 1.1])
    for name, value in (("MinVersion", low), ("MaxVersion", high)):
        etree.SubElement(response, tq(name)).text = "NaN" if value == "nan" else repr(float(value))
    flags = (("CredExchangeSupported", demand.get("exchange", False)),
             ("ServerSigningSupported", demand.get("signing", True)),
             ("AutoEnrollmentSupported", False))
    for name, value in flags:
        etree.SubElement(response, tq(name)).text = "true" if value else "false"
    decrypt = demand.get("decrypt", True)
    if decrypt is not None:
        etree.SubElement(response, tq("DecryptSupported")).text = "true" if decrypt else "false"
    for kind, url in demand.get("enroll", [[HTMLFORMS, None]]):
        entry_element = etree.SubElement(response, tq("EnrollmentServer"))
        etree.SubElement(entry_element, tq("Type")).text = kind
        etree.SubElement(entry_element, tq("URL")).text = url if url is not None else base + "/enroll"
    for kind in demand.get("auth", ["PLAIN"]):
        entry_element = etree.SubElement(response, tq("AuthServer"))
        etree.SubElement(entry_element, tq("Type")).text = kind
        etree.SubElement(entry_element, tq("URL")).text = base + "/auth"
    return 200, server.envelope(response)


def serve_sasl(server, request, entry, demand, base):
    tq = server.tq
    mechanisms = request.get("mechanisms", "")
    entry["mechanisms"] = mechanisms
    session = request.get("SessionId") or "L%d" % server.counts.get("SASLRequest", 0)
    response = etree.Element(tq("SASLResponse"), nsmap={"tqrv": server.peer.ns["tqrv"]})
    response.set("mechanisms", "PLAIN")
    response.set("SessionId", session)
    data = request.find(tq("SASLCredentials") + "/" + tq("base64"))
    if "PLAIN" not in mechanisms.split(" "):
        etree.SubElement(response, tq("Status")).text = "Abort"
        error = etree.SubElement(response, tq("Error"))
        etree.SubElement(error, tq("Code")).text = "Tqrv:AuthMechNotAccepted"
        return 200, server.envelope(response)
    if data is None or not data.text:
        etree.SubElement(response, tq("Status")).text = "Continue"
        return 200, server.envelope(response)
    parts = base64.b64decode(data.text).split(b"\0")
    user, password = (parts[1], parts[2]) if len(parts) == 3 else (b"", b"")
    users = server.users()
    name = user.decode("utf-8", "replace")
    if name in users and users[name].encode() == password:
        entry["status"] = "OK"
        token = etree.SubElement(response, tq("SecurityToken"))
        etree.SubElement(token, tq("Server")).text = "peer"
        etree.SubElement(token, tq("Type")).text = BEARER
        value = etree.SubElement(token, tq("Value"))
        bearer = etree.SubElement(value, tq("SecurityTokenOrvaneSAMLBearer"))
        bearer.append(server.issue(name, demand.get("nocache"), demand.get("lifetime", 3600)))
        etree.SubElement(response, tq("Status")).text = "OK"
    else:
        entry["status"] = "Abort"
        etree.SubElement(response, tq("Status")).text = "Abort"
        error = etree.SubElement(response, tq("Error"))
        etree.SubElement(error, tq("Code")).text = "Tqrv:InvalidCredentials"
        etree.SubElement(error, tq("Reason")).text = "The user name or the password is wrong"
    return 200, server.envelope(response)


def serve_usercert(server, request, entry, demand, base):
    user, refused = server.caller(request, entry)
    if refused:
        return refused
    tq = server.tq
    response = etree.Element(tq("UserCertResponse"), nsmap={"tqrv": server.peer.ns["tqrv"]})
    etree.SubElement(response, tq("UserID")).text = user
    served = demand.get("chains", ["alice", "alice2"])
    for ee, ca, encoded in (("alice", "ca", server.pem("alice")), ("alice2", "ca2", server.der("alice2"))):
        if ee not in served:
            continue
        chain = etree.SubElement(response, tq("UserCertChain"))
        etree.SubElement(chain, tq("Type")).text = "sign"
        etree.SubElement(chain, tq("EECertificate")).text = base64.b64encode(encoded).decode()
        etree.SubElement(chain, tq("CACertificates")).text = base64.b64encode(server.der(ca)).decode()
    return 200, server.envelope(response)


DIGESTS = {"http://www.w3.org/2000/09/xmldsig#sha1": "sha1",
           "http://www.w3.org/2001/04/xmlenc#sha256": "sha256",
           "http://www.w3.org/2001/04/xmldsig-more#sha384": "sha384",
           "http://www.w3.org/2001/04/xmlenc#sha512": "sha512"}


def signature_value(server, kind, digest, hash_name, key_name, ca_name):
    """The signature of a sign request: PKCS#1 over the DigestInfo, or a detached CMS."""
    from asn1crypto import algos, cms, x509 as asn1x509
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import padding, utils
    algorithm = {"sha1": hashes.SHA1(), "sha256": hashes.SHA256(), "sha384": hashes.SHA384(),
                 "sha512": hashes.SHA512()}[hash_name]
    key = server.key(key_name)
    if kind == "urn:ietf:rfc:3447":
        return key.sign(digest, padding.PKCS1v15(), utils.Prehashed(algorithm))
    cert = asn1x509.Certificate.load(server.der(key_name))
    attrs = cms.CMSAttributes([
        cms.CMSAttribute({"type": "content_type", "values": ["data"]}),
        cms.CMSAttribute({"type": "signing_time", "values": [cms.Time(
            {"utc_time": datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)})]}),
        cms.CMSAttribute({"type": "message_digest", "values": [digest]}),
    ])
    signature = key.sign(attrs.dump(), padding.PKCS1v15(), algorithm)
    signer = cms.SignerInfo({
        "version": "v1",
        "sid": cms.SignerIdentifier({"issuer_and_serial_number": cms.IssuerAndSerialNumber(
            {"issuer": cert.issuer, "serial_number": cert.serial_number})}),
        "digest_algorithm": algos.DigestAlgorithm({"algorithm": hash_name}),
        "signed_attrs": attrs,
        "signature_algorithm": algos.SignedDigestAlgorithm({"algorithm": "rsassa_pkcs1v15"}),
        "signature": signature,
    })
    signed = cms.SignedData({
        "version": "v1",
        "digest_algorithms": [algos.DigestAlgorithm({"algorithm": hash_name})],
        "encap_content_info": {"content_type": "data"},
        "certificates": [cert, asn1x509.Certificate.load(server.der(ca_name))],
        "signer_infos": [signer],
    })
    return cms.ContentInfo({"content_type": "signed_data", "content": signed}).dump()


def serve_sign(server, request, entry, demand, base):
    tq = server.tq
    method = request.find(tq("DigestMethod"))
    entry["digest_method"] = method.get("Algorithm") if method is not None else None
    digest = base64.b64decode(server.text(request, "DigestValue") or "")
    entry["digest"] = digest.hex()
    kind_element = request.find(tq("SignatureType"))
    kind = kind_element.get("Type", "") if kind_element is not None else ""
    entry["signature_type"] = kind
    entry["predict"] = (server.text(request, "PredictSize") or "false") in ("true", "1")
    entry["request_id"] = request.get("RequestID")
    options = request.find(tq("OptionalInputs"))
    entry["options"] = [[etree.QName(o).localname, dict(o.attrib)] for o in options] if options is not None else []
    user, refused = server.caller(request, entry)
    if refused:
        return refused
    key_name, ca_name = server.chain_for(request)
    entry["key"] = key_name
    hash_name = DIGESTS.get(entry["digest_method"])
    if hash_name is None or (demand.get("sha1_only") and hash_name != "sha1"):
        return server.fault(19, "Only SHA-1 digests are signed")
    if kind == "":
        if hash_name != "sha1":
            return server.fault(19, "A digest signature is over SHA-1")
    elif kind not in ("urn:ietf:rfc:3447", "urn:ietf:rfc:3369"):
        return server.fault(18)
    if len(digest) != {"sha1": 20, "sha256": 32, "sha384": 48, "sha512": 64}[hash_name]:
        return server.fault(0, "The digest has the wrong length")
    signed = digest
    if demand.get("replay"):
        signed = hashlib.new(hash_name, b"the bytes of another signing").digest()
    value = signature_value(server, kind, signed, hash_name, key_name, ca_name)
    response = etree.Element(tq("SignResponse"), nsmap={"tqrv": server.peer.ns["tqrv"]})
    if entry["request_id"] is not None:
        response.set("RequestID", entry["request_id"])
    etree.SubElement(response, tq("SignatureType")).set("Type", kind)
    if entry["predict"]:
        etree.SubElement(response, tq("SizePrediction")).text = "true"
        etree.SubElement(response, tq("SigSize")).text = str(len(value))
    else:
        etree.SubElement(response, tq("SizePrediction")).text = "false"
        etree.SubElement(response, tq("Signature")).text = base64.b64encode(value).decode()
        # What was answered, beside the request it answers.
        entry["answer_file"] = entry["file"].replace("request-", "signature-").replace(".xml", ".der")
        with open(os.path.join(server.folder, entry["answer_file"]), "wb") as f:
            f.write(value)
    return 200, server.envelope(response)


def serve_decrypt(server, request, entry, demand, base):
    from cryptography.hazmat.primitives.asymmetric import padding
    user, refused = server.caller(request, entry)
    if refused:
        return refused
    key_name, _ = server.chain_for(request)
    entry["key"] = key_name
    cipher = base64.b64decode(server.text(request, "CipherText") or "")
    entry["cipher_length"] = len(cipher)
    entry["algorithm"] = request.get("Algorithm")
    try:
        plain = server.key(key_name).decrypt(cipher, padding.PKCS1v15())
    except ValueError:
        return server.fault(14, "The cipher text does not decrypt")
    tq = server.tq
    response = etree.Element(tq("DecryptResponse"), nsmap={"tqrv": server.peer.ns["tqrv"]})
    etree.SubElement(response, tq("UserID")).text = user
    etree.SubElement(response, tq("PlainText")).text = base64.b64encode(plain).decode()
    return 200, server.envelope(response)


def serve_enroll(server, request, entry, demand, base):
    tq = server.tq
    entry["session"] = request.get("SessionId")
    replies = demand.get("enroll_replies") or [{"status": "Continue"}, {"status": "OK", "challenge": False}]
    reply = replies[min(server.enrolls, len(replies) - 1)]
    server.enrolls += 1
    session = entry["session"] or "E%d" % server.counts.get("EnrollRequest", 0)
    if reply.get("session") == "other":
        session += "-other"
    response = etree.Element(tq("EnrollResponse"), nsmap={"tqrv": server.peer.ns["tqrv"]})
    if reply.get("session") != "none":
        response.set("SessionId", session)
    if reply.get("challenge", entry["session"] is None):
        challenge = etree.SubElement(etree.SubElement(response, tq("EnrollChallenge")),
                                     tq("HTMLFormEnrollChallenge"))
        etree.SubElement(challenge, tq("InBandEnroll")).text = "true" if reply.get("inband") else "false"
        etree.SubElement(challenge, tq("URL")).text = reply.get("url", base + "/enroll/page")
    if reply.get("token"):
        token = etree.SubElement(response, tq("EnrollToken"))
        etree.SubElement(token, tq("Server")).text = "peer"
        etree.SubElement(token, tq("Type")).text = "urn:peer:enrolled"
        value = etree.SubElement(token, tq("Value"))
        etree.SubElement(value, "{%s}SignatureType" % server.peer.ns["dss"]).set("Type", "urn:peer")
    etree.SubElement(response, tq("Status")).text = reply.get("status", "Continue")
    if reply.get("error"):
        error = etree.SubElement(response, tq("Error"))
        etree.SubElement(error, tq("Code")).text = reply["error"]["code"]
        if "reason" in reply["error"]:
            etree.SubElement(error, tq("Reason")).text = reply["error"]["reason"]
    return 200, server.envelope(response)


SigningServer.register("ServerConfigRequest", serve_config)
SigningServer.register("SASLRequest", serve_sasl)
SigningServer.register("UserCertRequest", serve_usercert)
SigningServer.register("SignRequest", serve_sign)
SigningServer.register("DecryptRequest", serve_decrypt)
SigningServer.register("EnrollRequest", serve_enroll)


def handler_for(peer):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            peer.count += 1
            if peer.signing is not None and not os.path.exists(os.path.join(peer.folder, "replies.json")):
                status, answer = peer.serve(self.headers.get("Content-Type", ""), body,
                                            "http://%s" % self.headers.get("Host", "127.0.0.1"))
            else:
                request = peer.log(self.headers.get("Content-Type", ""), body)
                status, answer = peer.reply(request)
            self.send_response(status)
            self.send_header("Content-Type", "application/soap+xml; charset=utf-8")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, *args):
            pass

    return Handler


def load_extensions():
    """Runs register(SigningServer) of every peer_*.py beside this file, in name order."""
    folder = os.path.dirname(os.path.abspath(__file__))
    for path in sorted(glob.glob(os.path.join(folder, "peer_*.py"))):
        name = os.path.splitext(os.path.basename(path))[0]
        spec = importlib.util.spec_from_file_location(name, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        module.register(SigningServer)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--nsmap")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    load_extensions()
    peer = Peer(args.dir, read_nsmap(args.nsmap) if args.nsmap else dict(NAMESPACES))
    socketserver.TCPServer.allow_reuse_address = True
    server = HTTPServer(("127.0.0.1", args.port), handler_for(peer))
    port_file = os.path.join(args.dir, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
