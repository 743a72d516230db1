#!/usr/bin/python3
"""Judges an XML document (standard input) against a table of XPath checks.

Each line of the table file (argument 1) is `XPATH<TAB>EXPECTED`:
  EXPECTED        the text of the first node found (an element's text, an attribute, or the
                  value of an XPath expression such as count(...)) equals EXPECTED;
  !absent         the XPath finds nothing;
  b64:HEX         the first node's text, base64-decoded, equals the bytes HEX.
Prints one line per failed check and exits 1 when any failed.
"""
import base64
import sys

from lxml import etree

NS = {
    "tqrv": "urn:orvane:names:tarvix:tqrv",
    "saml": "urn:oasis:names:tc:SAML:1.0:assertion",
    "dsig": "http://www.w3.org/2000/09/xmldsig#",
    "dss": "urn:oasis:names:tc:dss:1.0:core:schema",
    "wsse": "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd",
    "env": "http://www.w3.org/2003/05/soap-envelope",
}


def text_of(found):
    if isinstance(found, list):
        if not found:
            return None
        found = found[0]
    if isinstance(found, etree._Element):
        return found.text or ""
    if isinstance(found, float) and found.is_integer():
        return str(int(found))
    return str(found)


def main():
    root = etree.fromstring(sys.stdin.buffer.read(), etree.XMLParser(resolve_entities=False))
    failed = 0
    with open(sys.argv[1], encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            path, expected = line.split("\t", 1)
            found = root.xpath(path, namespaces=NS)
            got = text_of(found)
            if expected == "!absent":
                ok = got is None
            elif expected.startswith("b64:"):
                ok = got is not None and base64.b64decode(got).hex() == expected[4:].lower()
            else:
                ok = got == expected
            if not ok:
                failed += 1
                print(f"{path}: expected {expected!r}, got {got!r}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
