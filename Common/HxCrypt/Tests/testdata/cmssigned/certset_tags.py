#!/usr/bin/python3
# Prints the class and tag number of each element of a SignedData's certificate set, given
# the DER of its ContentInfo: "0 16" for a certificate, "2 1" for a [1] element.
import sys
from asn1crypto import cms, parser

raw = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']['certificates'].contents
out = []
while raw:
    class_, _, tag, header, contents, trailer = parser.parse(raw)
    out += [str(class_), str(tag)]
    raw = raw[len(header) + len(contents) + len(trailer):]
print(' '.join(out))
