#!/usr/bin/python3
"""An RFC 3161 responder behind HTTP basic authentication, on 127.0.0.1.

usage: tsa_basic_auth.py FOLDER PORT USER PASSWORD REALM

FOLDER is one made by tests/support/tsp/make_tsa.sh; each POST carrying Basic USER:PASSWORD is
answered as tests/support/tsp/tsa_peer.py answers it (`openssl ts -reply`), any other one with
401 and `WWW-Authenticate: Basic realm="REALM"`.  Each request is logged in FOLDER/logins.log
as "granted USER" or "refused USER" (the user name it carried, "-" for none).
"""
import base64
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "support", "tsp"))
import tsa_peer  # noqa: E402

FOLDER, PORT, USER, PASSWORD, REALM = sys.argv[1:6]
FOLDER = os.path.abspath(FOLDER)
tsa_peer.FOLDER = FOLDER
# One answer at a time: the authority's files (the query, the reply, the serial) are shared.
ANSWERING = threading.Lock()
WANTED = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()


def user_of(header):
    if not header or not header.startswith("Basic "):
        return "-"
    try:
        return base64.b64decode(header[6:]).decode(errors="replace").split(":", 1)[0] or "-"
    except ValueError:
        return "?"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, code, body, kind, extra=()):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n) if n else b""
        header = self.headers.get("Authorization")
        granted = header == WANTED
        with open(os.path.join(FOLDER, "logins.log"), "a") as f:
            f.write(f"{'granted' if granted else 'refused'} {user_of(header)}\n")
        if not granted:
            return self.send(401, b"log in first", "text/plain",
                             [("WWW-Authenticate", f'Basic realm="{REALM}"')])
        try:
            with ANSWERING:
                reply = tsa_peer.answer(body)
            self.send(200, reply, "application/timestamp-reply")
        except Exception as e:  # noqa: BLE001 - the test reads the reply
            self.send(500, str(e).encode(), "text/plain")


ThreadingHTTPServer(("127.0.0.1", int(PORT)), Handler).serve_forever()
