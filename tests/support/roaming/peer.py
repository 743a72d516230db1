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
Stopped by its process id.
"""
import argparse
import base64
import datetime
import json
import subprocess
import os
import re
import socketserver
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer

from lxml import etree

SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/"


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

    def assertion(self, subject, nocache):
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
                (now + datetime.timedelta(hours=1)).strftime(fmt), cache, now.strftime(fmt),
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

    def log(self, content_type, body):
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
                if etree.QName(part).localname == "Body" and len(part) and \
                        etree.QName(part[0]).localname == "SASLRequest":
                    sasl = part[0]
                    entry["mechanisms"] = sasl.get("mechanisms", "")
                    entry["session"] = sasl.get("SessionId")
                    entry["answers"] = [[a.get("QID"), a.text or ""] for a in sasl.iter(self.q("tqrv", "Answer"))]
                    raw = [e.text for e in sasl.iter(self.q("tqrv", "base64"))]
                    self.last_sasl = {"mechanisms": entry["mechanisms"], "session": entry["session"],
                                      "plain": base64.b64decode(raw[0]) if raw and raw[0] else None}
        except etree.XMLSyntaxError as e:
            entry["error"] = str(e)
        with open(os.path.join(self.folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")
        return getattr(self, "last_sasl", None) if "mechanisms" in entry else None


def handler_for(peer):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            peer.count += 1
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--nsmap", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    peer = Peer(args.dir, read_nsmap(args.nsmap))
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
