#!/usr/bin/python3
# A loopback server whose answers never end, on 127.0.0.1 at the port given, or at a free
# port that it writes to the file given once it listens; it runs until it is stopped.
#
#   http PORT|FILE  every GET and POST is answered 200 with bytes without end:
#                     /chunked...   in chunks of 64 KiB
#                     /length...    after a Content-Length of 1.5 GB
#                     anything else without a length
#   ldap PORT|FILE  a directory that accepts any bind and answers a search by its base DN:
#                     cn=huge...    one entry whose one value is 1.5 GB long
#                     anything else entries of 1 MiB each, without end
#
# "Without end" is until the client goes, or 1 GiB (GUARD) was sent.  Every request is
# appended to requests.log in the current folder: "GET path", "POST path", "bind" or
# "search base-DN".
import os
import socketserver
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                                "revocation"))
from forge import encode_length  # noqa: E402  (DER lengths)

HUGE = 1536 << 20
# A client that never stops reading is cut off after this much (16 times its cap), so that a
# broken bound fails its test and leaves the machine alone.
GUARD = 1 << 30
CHUNK = bytes(range(256)) * 256  # 64 KiB


def note(line):
    with open("requests.log", "a") as f:
        f.write(line + "\n")


def keep_sending(write, piece):
    sent = 0
    try:
        while sent < GUARD:
            write(piece)
            sent += len(piece)
    except (BrokenPipeError, ConnectionResetError, OSError):
        pass


class Http(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        note(f"GET {self.path}")
        self.endless()

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        if n:
            self.rfile.read(n)
        note(f"POST {self.path}")
        self.endless()

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.close_connection = True
        if self.path.startswith("/chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            keep_sending(self.wfile.write, b"%x\r\n" % len(CHUNK) + CHUNK + b"\r\n")
        else:
            if self.path.startswith("/length"):
                self.send_header("Content-Length", str(HUGE))
            self.end_headers()
            keep_sending(self.wfile.write, CHUNK)


# --- BER, as much of it as LDAP needs ---

def tlv(tag, body):
    return bytes([tag]) + encode_length(len(body)) + body


def integer(tag, n):
    return tlv(tag, n.to_bytes(max(1, (n.bit_length() + 8) // 8), "big"))


def read_exactly(f, n):
    data = f.read(n)
    if len(data) != n:
        raise EOFError
    return data


def read_tlv(f):
    tag = read_exactly(f, 1)[0]
    first = read_exactly(f, 1)[0]
    n = first
    if first & 0x80:
        n = int.from_bytes(read_exactly(f, first & 0x7F), "big")
    return tag, read_exactly(f, n)


def split_tlv(data):
    tag, first = data[0], data[1]
    at, n = 2, first
    if first & 0x80:
        at = 2 + (first & 0x7F)
        n = int.from_bytes(data[2:at], "big")
    return tag, data[at:at + n], data[at + n:]


class Ldap(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            while True:
                _, message = read_tlv(self.rfile)
                _, id_bytes, rest = split_tlv(message)
                msgid = int.from_bytes(id_bytes, "big")
                op, body, _ = split_tlv(rest)
                if op == 0x60:  # bind
                    note("bind")
                    result = integer(0x0A, 0) + tlv(0x04, b"") + tlv(0x04, b"")
                    self.send(msgid, tlv(0x61, result))
                elif op == 0x63:  # search
                    _, base, _ = split_tlv(body)
                    note(f"search {base.decode(errors='replace')}")
                    return self.answer(msgid, base)
                else:  # unbind, abandon and anything else end the talk
                    return
        except (EOFError, ConnectionResetError, BrokenPipeError, OSError):
            return

    def send(self, msgid, op):
        message = integer(0x02, msgid) + op
        self.wfile.write(tlv(0x30, message))
        self.wfile.flush()

    @staticmethod
    def entry(msgid, base, value_length):
        # SearchResultEntry { objectName, { { type, { value } } } } up to the value's bytes,
        # made from the inside out: each layer is its header, what precedes the inner layer
        # within it, and the inner layer.
        out = b"\x04" + encode_length(value_length)
        size = len(out) + value_length
        for tag, before in ((0x31, b""), (0x30, tlv(0x04, b"certificateRevocationList;binary")),
                            (0x30, b""), (0x64, tlv(0x04, base)), (0x30, integer(0x02, msgid))):
            head = bytes([tag]) + encode_length(len(before) + size)
            out = head + before + out
            size += len(head) + len(before)
        return out

    def answer(self, msgid, base):
        if base.lower().startswith(b"cn=huge"):
            self.wfile.write(self.entry(msgid, base, HUGE))
            keep_sending(self.wfile.write, CHUNK)
            return
        value = CHUNK * 16  # 1 MiB
        keep_sending(self.wfile.write, self.entry(msgid, base, len(value)) + value)


class LdapServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    # A port given is listened on; a file name receives the free port taken.
    kind, where = sys.argv[1], sys.argv[2]
    port = int(where) if where.isdigit() else 0
    if kind == "http":
        server = ThreadingHTTPServer(("127.0.0.1", port), Http)
        server.daemon_threads = True
    elif kind == "ldap":
        server = LdapServer(("127.0.0.1", port), Ldap)
    else:
        sys.exit(f"unknown kind {kind}")
    if not port:
        with open(where + ".tmp", "w") as f:
            f.write(str(server.server_address[1]))
        os.replace(where + ".tmp", where)
    server.serve_forever()


if __name__ == "__main__":
    main()
