#!/usr/bin/python3
# The HTTP peer of the revocation and transport tests: serves the files of its folder and a
# few answers of its own, on 127.0.0.1 at the port given; every request is appended to
# requests.log (method, path, headers, body size) and the last body is kept in last-body.
#
#   GET  /<file>             the file
#   GET  /bytes/<n>          n bytes of a fixed pattern
#   GET  /status/<code>      that status, with the body "status <code>"
#   GET  /slow/<s>/<file>    the file after s seconds
#   GET  /auth/<file>        the file when the request carries Basic alice:secret; else 401
#   GET  /redirect/<where>   302 to <where> (a whole address, or a path of this server)
#   GET  /huge               64 MiB and one byte
#   GET  /endless            bytes without end (no length; until the client goes)
#   POST /echo               the body back
#   POST /answer/<file>      the file, whatever the body
#   POST /status/<code>      that status with an empty body
#   POST /reply/<code>       that status with the body "reply <code>"
#   POST /redirect/<where>   302 to <where>, as GET does
#   POST /hangup             the connection closed without an answer
#   POST /endless            bytes without end, whatever the body
#   POST /                   an OCSP responder: `openssl ocsp -index ocsp-index.txt -CA ca.pem`
#                            answers the body, signed by the certificate and key named in the
#                            file ocsp-signer (default "responder": responder.pem, .key), with
#                            the further arguments of the file ocsp-args (one a line); once
#                            it has answered, a file ocsp-index-next replaces the index, so
#                            the next request meets the index the test prepared
#
# Usage: http_peer.py port
import base64
import os
import subprocess
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PATTERN = bytes(range(256))


def pattern(n):
    return (PATTERN * (n // 256 + 1))[:n]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def note(self, body=b""):
        with open("requests.log", "a") as f:
            headers = "; ".join(f"{k}: {v}" for k, v in self.headers.items())
            f.write(f"{self.command} {self.path} [{headers}] {len(body)}\n")
        with open("last-body", "wb") as f:
            f.write(body)

    def send(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def file(self, name):
        path = os.path.join(os.getcwd(), name.lstrip("/"))
        if not os.path.isfile(path):
            return self.send(404, b"not found")
        with open(path, "rb") as f:
            self.send(200, f.read(), [("Content-Type", "application/octet-stream")])

    def do_GET(self):
        self.note()
        p = self.path
        if p.startswith("/bytes/"):
            return self.send(200, pattern(int(p[7:])))
        if p.startswith("/status/"):
            code = int(p[8:])
            extra = [("WWW-Authenticate", 'Basic realm="Tests"')] if code == 401 else []
            return self.send(code, f"status {code}".encode(), extra)
        if p.startswith("/slow/"):
            _, _, seconds, name = p.split("/", 3)
            time.sleep(float(seconds))
            return self.file(name)
        if p.startswith("/auth/"):
            wanted = "Basic " + base64.b64encode(b"alice:secret").decode()
            if self.headers.get("Authorization") != wanted:
                return self.send(401, b"who are you?", [("WWW-Authenticate", 'Basic realm="Tests"')])
            return self.file(p[6:])
        if p.startswith("/redirect/"):
            return self.redirect(p[10:])
        if p == "/endless":
            return self.endless()
        if p == "/huge":
            n = (64 << 20) + 1
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            chunk = pattern(1 << 20)
            left = n
            while left:
                part = chunk[:min(left, len(chunk))]
                self.wfile.write(part)
                left -= len(part)
            return
        return self.file(p)

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n) if n else b""
        self.note(body)
        p = self.path
        if p == "/echo":
            return self.send(200, body)
        if p.startswith("/answer/"):
            return self.file(p[8:])
        if p.startswith("/status/"):
            return self.send(int(p[8:]))
        if p.startswith("/reply/"):
            return self.send(int(p[7:]), f"reply {p[7:]}".encode())
        if p.startswith("/redirect/"):
            return self.redirect(p[10:])
        if p == "/hangup":
            self.close_connection = True
            return
        if p == "/endless":
            return self.endless()
        if p == "/":
            return self.ocsp(body)
        return self.send(404)

    def redirect(self, where):
        if not where.startswith(("http:", "https:", "ftp:")):
            where = "/" + where
        self.send(302, b"", [("Location", where)])

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        chunk = pattern(1 << 16)
        try:
            while True:
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def ocsp(self, body):
        signer = self.setting("ocsp-signer") or ["responder"]
        with open("ocsp.req", "wb") as f:
            f.write(body)
        done = subprocess.run(["openssl", "ocsp", "-index", "ocsp-index.txt", "-CA", "ca.pem",
                               "-rsigner", signer[0] + ".pem", "-rkey", signer[0] + ".key",
                               "-ndays", "5", "-reqin", "ocsp.req", "-respout", "ocsp.resp"]
                              + self.setting("ocsp-args"), capture_output=True)
        if done.returncode != 0:
            return self.send(500, done.stderr)
        if os.path.exists("ocsp-index-next"):
            os.replace("ocsp-index-next", "ocsp-index.txt")
        with open("ocsp.resp", "rb") as f:
            self.send(200, f.read(), [("Content-Type", "application/ocsp-response")])

    @staticmethod
    def setting(name):
        if not os.path.isfile(name):
            return []
        with open(name) as f:
            return [line.strip() for line in f if line.strip()]


if __name__ == "__main__":
    ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
