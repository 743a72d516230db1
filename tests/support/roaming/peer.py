#!/usr/bin/python3
"""A roaming signing server for the tests, on 127.0.0.1.

    peer.py --dir DIR --nsmap NSMAP [--port N]

Listens on port N (default: a free one), writes the port to DIR/port once it listens and
appends one JSON line per request to DIR/requests.jsonl: "element" (the local name of the
Body's first element), "content_type", "length", "file" (the request's bytes, kept as
DIR/request-N.xml) and "header" (the local names of the SOAP header's children).  The
namespace URIs come from the generated namespace table NSMAP, so peer and bindings agree.

What it answers comes from DIR/replies.json, read at every request: a list of replies used
in turn (the last one stays), each an object with "kind":
  envelope  "status" (default 200) and "body": XML of the Body's child, prefixes as in NSMAP
  fault12   "status" (500 or 400), "reason", and optionally "error": {code, reason, url}
            as a tqrv:Error in the Detail
  fault11   a SOAP 1.1 fault with "faultstring", HTTP 500
  status    that HTTP "status" with an empty body
  raw       "status" and "hex": the bytes of the body as they are
  hostile   "shape": "doctype" (nested entities), "nested" (100,000 nested elements),
            "repeated" (a million repeated elements), "bigtext" (a 64 MiB text node)
Stopped by its process id.
"""
import argparse
import json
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

    def reply(self):
        path = os.path.join(self.folder, "replies.json")
        replies = json.load(open(path)) if os.path.exists(path) else [{"kind": "status", "status": 500}]
        reply = replies[min(self.count - 1, len(replies) - 1)]
        kind = reply["kind"]
        if kind == "envelope":
            return reply.get("status", 200), self.envelope(self.fragment(reply["body"]))
        if kind == "fault12":
            return reply.get("status", 500), self.fault12(reply)
        if kind == "fault11":
            return 500, self.fault11(reply)
        if kind == "hostile":
            return 200, self.hostile(reply["shape"])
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
        except etree.XMLSyntaxError as e:
            entry["error"] = str(e)
        with open(os.path.join(self.folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")


def handler_for(peer):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            peer.count += 1
            peer.log(self.headers.get("Content-Type", ""), body)
            status, answer = peer.reply()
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
