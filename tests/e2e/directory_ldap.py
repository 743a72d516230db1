#!/usr/bin/python3
"""The directory's search beside slapd's (run by tarvix_directory.sh).

    directory_ldap.py ldif PEOPLE.json OUT.ldif SUFFIX
        writes inetOrgPerson entries (cn, sn, mail) of the people [{"fullName", "email"}]
    directory_ldap.py script PATTERNS.json OUT.js
        writes a script printing the people of the directory as JSON, then, per pattern, the
        names the directory finds
    directory_ldap.py ldap PATTERNS.json URL SUFFIX
        prints the same lines from ldapsearch -x with the RFC 4515-escaped substring filter
Patterns are [["fullName" or "email", pattern]]; a line is "index: name;name" (sorted).
"""
import base64
import json
import subprocess
import sys


def value(attr, v):
    raw = v.encode()
    if all(32 <= b < 127 for b in raw) and not v.startswith((" ", ":", "<")):
        return "%s: %s" % (attr, v)
    return "%s:: %s" % (attr, base64.b64encode(raw).decode())


def escape(pattern):
    # The directory drops every "*"; the rest is a literal substring.
    out = []
    for b in pattern.replace("*", "").encode():
        out.append("\\%02x" % b if b in b"()\\*" or b >= 0x80 or b == 0 else chr(b))
    return "".join(out)


def unfold(text):
    records, cur = [], []
    for line in text.replace("\n ", "").split("\n"):
        if not line:
            if cur:
                records.append(cur)
            cur = []
        else:
            cur.append(line)
    if cur:
        records.append(cur)
    return records


def attr_values(record, attr):
    out = []
    for line in record:
        name, _, rest = line.partition(":")
        if name.lower() != attr:
            continue
        out.append(base64.b64decode(rest[2:]).decode() if rest.startswith(":") else rest[1:])
    return out


def main():
    mode = sys.argv[1]
    if mode == "ldif":
        people = json.load(open(sys.argv[2]))
        suffix = sys.argv[4]
        org = suffix.split(",")[0].split("=", 1)[1]
        out = ["dn: %s\nobjectClass: organization\no: %s\n" % (suffix, org)]
        for i, p in enumerate(people):
            lines = ["dn: uid=p%d,%s" % (i, suffix), "objectClass: inetOrgPerson", "uid: p%d" % i,
                     value("cn", p["fullName"]), value("sn", p["fullName"])]
            if p.get("email"):
                lines.append(value("mail", p["email"]))
            out.append("\n".join(lines) + "\n")
        extra = sys.argv[5:]  # further LDIF files to append
        for name in extra:
            out.append(open(name).read())
        open(sys.argv[3], "w").write("\n".join(out))
    elif mode == "script":
        patterns = json.load(open(sys.argv[2]))
        js = ["var c = security.getHandler(\"Orvane.Nzb\").directories[0].connect();",
              "var all = c.search({ oParams: { fullName: \"\" } }); var people = [];",
              "for (var k = 0; k < all.length; k++)",
              "  people.push({ fullName: all[k].fullName, email: all[k].email || \"\" });",
              "console.println(JSON.stringify(people));",
              "var patterns = %s;" % json.dumps(patterns),
              "for (var i = 0; i < patterns.length; i++) {",
              "  var p = {}; p[patterns[i][0]] = patterns[i][1];",
              "  var found = c.search({ oParams: p }); var names = [];",
              "  for (var j = 0; j < found.length; j++) names.push(found[j].fullName);",
              "  console.println(i + \": \" + names.sort().join(\";\"));",
              "}"]
        open(sys.argv[3], "w").write("\n".join(js) + "\n")
    elif mode == "ldap":
        patterns = json.load(open(sys.argv[2]))
        for i, (key, pattern) in enumerate(patterns):
            attr = "cn" if key == "fullName" else "mail"
            body = escape(pattern)
            # A pattern of asterisks alone filters nothing.
            filt = "(%s=*%s*)" % (attr, body) if body else "(objectClass=inetOrgPerson)"
            r = subprocess.run(["ldapsearch", "-x", "-LLL", "-o", "ldif-wrap=no", "-H", sys.argv[3],
                                "-b", sys.argv[4], filt, "cn"], capture_output=True, text=True)
            if r.returncode != 0:
                sys.exit("ldapsearch %s: %s" % (filt, r.stderr))
            names = sorted(n for rec in unfold(r.stdout) for n in attr_values(rec, "cn"))
            print("%d: %s" % (i, ";".join(names)))


main()
