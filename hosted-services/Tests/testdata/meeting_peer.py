#!/usr/bin/python3
# The meeting server of the hosted-services tests, on 127.0.0.1 at the port given.  Every
# request is appended to requests.log: its request line, then its headers, then a blank line.
#
#   POST /api/xml?action=<name>&...   the file <name>.xml of the folder (a default common-info
#                                     or login reply when it is missing), with the status in
#                                     <name>.status (200 when missing); a status of 302 sends
#                                     a Location header
#
# Usage: meeting_peer.py port
import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

DEFAULTS = {
    "common-info": b'<?xml version="1.0"?><results><status code="ok"/><common><cookie>peer-cookie-1</cookie>'
                   b'<version>wevra_600_r1</version><host>http://meet.example.test</host>'
                   b'<account account-id="7001"/></common></results>',
    "login": b'<?xml version="1.0"?><results><status code="ok"/></results>',
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        with open("requests.log", "a") as f:
            f.write(self.requestline + "\n")
            for k, v in self.headers.items():
                f.write("%s: %s\n" % (k, v))
            f.write("\n")
        length = int(self.headers.get("Content-length", "0") or 0)
        if length:
            self.rfile.read(length)
        action = parse_qs(urlsplit(self.path).query).get("action", [""])[0]
        body = DEFAULTS.get(action, b"")
        if os.path.exists(action + ".xml"):
            with open(action + ".xml", "rb") as f:
                body = f.read()
        status = 200
        if os.path.exists(action + ".status"):
            with open(action + ".status") as f:
                status = int(f.read().strip())
        self.send_response(status)
        if status == 302:
            self.send_header("Location", "http://meet.example.test/elsewhere")
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
