#!/usr/bin/python3
"""Whether a signature's CMS is the signing server's CMS with one time-stamp token added.

    token_added.py SIGNED.der SERVER.der

SIGNED is the ContentInfo found in the document, SERVER the one the peer answered.  Passes
when the first SignerInfo of SIGNED carries exactly one unsigned attribute, a time-stamp token
(id-aa-timeStampToken), the server's first SignerInfo carried none, and without it SIGNED is
the server's SignedData unchanged: every other field, every other SignerInfo, the same bytes.
Prints what differs and exits 1, or exits 0.
"""
import sys

from asn1crypto import cms

signed = cms.ContentInfo.load(open(sys.argv[1], "rb").read())
server = cms.ContentInfo.load(open(sys.argv[2], "rb").read())
problems = []
ours, theirs = signed["content"], server["content"]
infos, server_infos = ours["signer_infos"], theirs["signer_infos"]
if len(infos) != len(server_infos) or len(infos) == 0:
    problems.append(f"{len(infos)} signers, the server made {len(server_infos)}")
else:
    first = infos[0]
    added = [a["type"].native for a in (first["unsigned_attrs"] or [])]
    if added != ["signature_time_stamp_token"]:
        problems.append(f"the first signer's unsigned attributes: {added}")
    if server_infos[0]["unsigned_attrs"].native:
        problems.append("the server's signer already had unsigned attributes")
    for i in range(1, len(infos)):
        if infos[i].dump() != server_infos[i].dump():
            problems.append(f"signer {i} changed")
    # The first signer without its new attribute, field by field.
    for name in ("version", "sid", "digest_algorithm", "signed_attrs", "signature_algorithm", "signature"):
        if first[name].dump() != server_infos[0][name].dump():
            problems.append(f"the first signer's {name} changed")
    for name in ("version", "digest_algorithms", "encap_content_info", "certificates", "crls"):
        if ours[name].dump() != theirs[name].dump():
            problems.append(f"the SignedData's {name} changed")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
