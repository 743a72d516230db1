#!/usr/bin/python3
# A loopback TCP server on 127.0.0.1 at a free port, which it writes to the file given once it
# listens; it runs until it is stopped.  Every connection is noted in connections.log in the
# current folder.
#   silent FILE   reads what the client sends and never answers
#   garbage FILE  answers the client's first bytes with 4 KiB that are no LDAP message (nor
#                 any other protocol's), then closes
import os
import socket
import sys
import threading

mode, portfile = sys.argv[1], sys.argv[2]
GARBAGE = bytes((i * 37 + 11) % 256 for i in range(4096)).replace(b"\x30", b"\x31")
GARBAGE = b"\xff" + GARBAGE[1:]


def serve(conn):
    with open("connections.log", "a") as f:
        f.write("connection\n")
    try:
        if mode == "garbage":
            conn.recv(4096)
            conn.sendall(GARBAGE)
            conn.close()
            return
        while conn.recv(4096):
            pass
    except OSError:
        pass


s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(16)
tmp = portfile + ".tmp"
with open(tmp, "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(tmp, portfile)
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
