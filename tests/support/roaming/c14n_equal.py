#!/usr/bin/python3
"""c14n_equal.py REQUEST ASSERTION: exit 0 when the saml:Assertion in REQUEST's wsse:Security
header and the one in ASSERTION have the same exclusive canonical form (lxml)."""
import sys

from lxml import etree

SAML = "urn:oasis:names:tc:SAML:1.0:assertion"
WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"


def canonical(element):
    return etree.tostring(element, method="c14n", exclusive=True)


request = etree.parse(sys.argv[1])
found = request.findall(".//{%s}Security/{%s}Assertion" % (WSSE, SAML))
issued = etree.parse(sys.argv[2]).getroot()
if len(found) != 1 or canonical(found[0]) != canonical(issued):
    sys.exit("the header's assertion is not the issued one (%d found)" % len(found))
