#!/usr/bin/python3
# The RFC 3161 responder of the time-stamp tests, over a folder made by make_tsa.sh.  Each
# query is answered by `openssl ts -reply -config tsa.cnf -queryfile ... -signer ... -inkey ...
# -chain chain.pem`; files of the folder switch its behaviour (read again for every query):
#   signer       the authority that signs (default "tsa": tsa.pem, tsa.key)
#   mode         "reject": a rejection (status 2, failInfo badRequest) and no token
#                "nonce": the query's nonce is changed (plus one) before it is answered
#                "mods": the reply's status is grantedWithMods
#                "status <n>": a response of status n (any INTEGER) and no token
#                "token <file>": a granted response around the prepared token <file>
# Every query is kept as last.tsq and counted in queries.log.
#
# Usage: tsa_peer.py folder port          an HTTP server on 127.0.0.1 (POST, any path),
#                                         answering "application/timestamp-reply"
#        tsa_peer.py folder --once in out one query from a file, the reply to a file
import os
import subprocess
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from asn1crypto import core, tsp


def setting(name, default=""):
    path = os.path.join(FOLDER, name)
    if not os.path.isfile(path):
        return default
    with open(path) as f:
        return f.read().strip()


def response(status_der, token_der=b""):
    body = status_der + token_der
    return b"\x30" + length(len(body)) + body


def length(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def status_info(value):
    ints = core.Integer(value).dump()
    return b"\x30" + length(len(ints)) + ints


def answer(query):
    with open(os.path.join(FOLDER, "queries.log"), "a") as f:
        f.write(f"{len(query)}\n")
    with open(os.path.join(FOLDER, "last.tsq"), "wb") as f:
        f.write(query)
    mode = setting("mode")
    if mode == "reject":
        info = tsp.PKIStatusInfo({"status": "rejection", "fail_info": {"bad_request"}})
        return response(info.dump())
    if mode.startswith("status "):
        return response(status_info(int(mode.split()[1])))
    if mode.startswith("token "):
        with open(os.path.join(FOLDER, mode.split()[1]), "rb") as f:
            return response(status_info(0), f.read())
    if mode == "nonce":
        req = tsp.TimeStampReq.load(query)
        req["nonce"] = req["nonce"].native + 1
        query = req.dump(force=True)
    with open(os.path.join(FOLDER, "answer.tsq"), "wb") as f:
        f.write(query)
    signer = setting("signer", "tsa")
    done = subprocess.run(["openssl", "ts", "-reply", "-config", "tsa.cnf",
                           "-queryfile", "answer.tsq", "-signer", signer + ".pem",
                           "-inkey", signer + ".key", "-chain", "chain.pem",
                           "-out", "answer.tsr"], cwd=FOLDER, capture_output=True)
    if done.returncode != 0:
        raise RuntimeError(done.stderr.decode(errors="replace"))
    with open(os.path.join(FOLDER, "answer.tsr"), "rb") as f:
        reply = f.read()
    if mode == "mods":
        token = tsp.TimeStampResp.load(reply)["time_stamp_token"].dump()
        reply = response(status_info(1), token)
    return reply


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n) if n else b""
        with open(os.path.join(FOLDER, "requests.log"), "a") as f:
            f.write(f"POST {self.path} {self.headers.get('Content-Type')} {len(body)}\n")
        try:
            reply, code, kind = answer(body), 200, "application/timestamp-reply"
        except Exception as e:  # noqa: BLE001 - the test reads the log
            reply, code, kind = str(e).encode(), 500, "text/plain"
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


if __name__ == "__main__":
    FOLDER = os.path.abspath(sys.argv[1])
    if sys.argv[2] == "--once":
        with open(sys.argv[3], "rb") as f:
            out = answer(f.read())
        with open(sys.argv[4], "wb") as f:
            f.write(out)
    else:
        ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Handler).serve_forever()
