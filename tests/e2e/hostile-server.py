#!/usr/bin/python3
# A loopback server whose answers are each wrong in one way, on 127.0.0.1 at a free port that
# it writes to the file given once it listens; it runs until it is stopped.
#
#   http FILE  every GET and POST is answered by the first word of its path:
#                /garbage...    200 with an HTML page
#                /empty...      200 with no body
#                /404...        404 with a short page
#                /500...        500 with a short page
#                /truncated...  200 that says 1000 bytes, sends the start of a SEQUENCE, closes
#   ldap FILE  a directory that accepts any bind and answers a search by its base DN:
#                cn=none...     searchResDone success, no entry
#                cn=nosuch...   searchResDone noSuchObject
#                cn=short...    the start of a searchResDone, then the connection closes
#                cn=two...      the two bytes 30 00
#                cn=silent...   nothing, until the client goes
#
# Every request is appended to requests.log in the current folder: "GET path", "POST path",
# "bind" or "search base-DN".
import os
import socketserver
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
endless = __import__("endless-server")


def note(line):
    with open("requests.log", "a") as f:
        f.write(line + "\n")


class Http(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        note(f"GET {self.path}")
        self.answer()

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        if n:
            self.rfile.read(n)
        note(f"POST {self.path}")
        self.answer()

    def answer(self):
        word = self.path.lstrip("/").split("/")[0].split(".")[0]
        self.close_connection = True
        status, body, length = 200, b"", None
        if word == "garbage":
            body = b"<html><body>no such thing here</body></html>\n"
        elif word in ("404", "500"):
            status, body = int(word), b"<html><body>" + word.encode() + b"</body></html>\n"
        elif word == "truncated":
            body, length = b"\x30\x82\x03\xe4" + bytes(96), 1000
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(length if length is not None else len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()


class Ldap(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            while True:
                _, message = endless.read_tlv(self.rfile)
                _, id_bytes, rest = endless.split_tlv(message)
                msgid = int.from_bytes(id_bytes, "big")
                op, body, _ = endless.split_tlv(rest)
                if op == 0x60:  # bind
                    note("bind")
                    self.send(msgid, endless.tlv(0x61, self.result(0)))
                elif op == 0x63:  # search
                    _, base, _ = endless.split_tlv(body)
                    note(f"search {base.decode(errors='replace')}")
                    return self.answer(msgid, base.lower())
                else:
                    return
        except (EOFError, ConnectionResetError, BrokenPipeError, OSError):
            return

    @staticmethod
    def result(code):
        return endless.integer(0x0A, code) + endless.tlv(0x04, b"") + endless.tlv(0x04, b"")

    def send(self, msgid, op):
        self.wfile.write(endless.tlv(0x30, endless.integer(0x02, msgid) + op))
        self.wfile.flush()

    def answer(self, msgid, base):
        if base.startswith(b"cn=none"):
            self.send(msgid, endless.tlv(0x65, self.result(0)))
        elif base.startswith(b"cn=nosuch"):
            self.send(msgid, endless.tlv(0x65, self.result(32)))
        elif base.startswith(b"cn=short"):
            done = endless.tlv(0x30, endless.integer(0x02, msgid) + endless.tlv(0x65, self.result(0)))
            self.wfile.write(done[:len(done) // 2])
        elif base.startswith(b"cn=two"):
            self.wfile.write(b"\x30\x00")
        elif base.startswith(b"cn=silent"):
            while self.rfile.read(1):
                pass
            return
        self.wfile.flush()
        if not base.startswith(b"cn=short"):
            time.sleep(0.5)  # the client reads the answer before the connection closes


class LdapServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    kind, where = sys.argv[1], sys.argv[2]
    if kind == "http":
        server = ThreadingHTTPServer(("127.0.0.1", 0), Http)
        server.daemon_threads = True
    elif kind == "ldap":
        server = LdapServer(("127.0.0.1", 0), Ldap)
    else:
        sys.exit(f"unknown kind {kind}")
    with open(where + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(where + ".tmp", where)
    server.serve_forever()


if __name__ == "__main__":
    main()
