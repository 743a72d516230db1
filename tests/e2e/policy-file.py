#!/usr/bin/python3
# Writes a security-policy file in the host's cabinet form with one certificate policy
# "PKI_test" ("Team"): alice with every permission, bob allowed to copy only; their addresses
# are alice@example.com and bob@example.com.
#   policy-file.py OUT ALICE.pem BOB.pem
import subprocess
import sys


def name(s):
    return "".join(c if "!" <= c <= "~" and c != "%" else "%%%02X" % ord(c) for c in s)


def der(pem):
    return subprocess.run(["openssl", "x509", "-outform", "DER", "-in", pem], check=True,
                          capture_output=True).stdout


lines = ["tarvix-preferences 1", "section :cabinet", "cab :"]


def put(kind, key, value):
    lines.append("%s :%s %s" % (kind, name(key), value))


def text(key, s):
    put("text", key, "x" + s.encode("utf-16-be").hex())


def open_cab(key):
    lines.append("cab :" + name(key))


def end():
    lines.append("end")


open_cab("0")
put("string", "SP_Id", "x" + b"PKI_test".hex())
put("atom", "SP_Handler", ":Orvane.RizOre")
text("SP_Name", "Team")
open_cab("SP_HandlerData")
put("int", "BatchParamsVersion", "1")
put("int", "V", "2")
put("int", "Length", "128")
put("bool", "EncryptMetaData", "1")
put("int", "EncryptionAlgorithm", "1")
open_cab("RecipientList")
for g, (who, perms) in enumerate([("alice", {"allowAll": True}),
                                  ("bob", {"allowContentExtraction": True,
                                           "allowAccessibility": True})]):
    open_cab(str(g))
    open_cab("userEntities")
    open_cab("0")
    text("email", who + "@example.com")
    open_cab("certificates")
    put("binary", "0", "x" + der(sys.argv[2 + g]).hex())
    end()
    end()
    end()
    open_cab("permissions")
    for k, v in perms.items():
        put("bool", k, "1" if v else "0")
    end()
    end()
end()
end()
end()
end()
lines.append("eof")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
