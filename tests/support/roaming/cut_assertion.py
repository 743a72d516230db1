#!/usr/bin/python3
"""Cuts the saml:Assertion out of a request's wsse:Security header.

    cut_assertion.py REQUEST.xml OUT.xml [OLD NEW]

Writes the assertion element as its own document (lxml keeps the namespaces it uses); with
OLD and NEW, the text of its NameIdentifier OLD becomes NEW first."""
import sys

from lxml import etree

WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
SAML = "urn:oasis:names:tc:SAML:1.0:assertion"

root = etree.parse(sys.argv[1], etree.XMLParser(resolve_entities=False)).getroot()
found = root.xpath("//wsse:Security/saml:Assertion", namespaces={"wsse": WSSE, "saml": SAML})
if len(found) != 1:
    sys.exit("expected one assertion in the header, found %d" % len(found))
assertion = found[0]
if len(sys.argv) == 5:
    for name in assertion.iter("{%s}NameIdentifier" % SAML):
        if name.text == sys.argv[3]:
            name.text = sys.argv[4]
with open(sys.argv[2], "wb") as out:
    out.write(etree.tostring(assertion))
