#!/usr/bin/python3
"""Writes asn1_times.txt: UTCTime and GeneralizedTime texts as python3-asn1crypto reads them.

Each line: tag text unix-microseconds utc-generalized utc-utctime
  tag 23 (UTCTime) or 24 (GeneralizedTime); the moment as microseconds from the Unix epoch,
  or "invalid"; the DER GeneralizedTime and UTCTime texts asn1crypto writes for the moment
  ("-" when it writes none).  Texts without a zone (local time) are left out: asn1crypto gives
  no moment for them.
Run: /usr/bin/python3 make_asn1_times.py > asn1_times.txt
"""
from datetime import datetime, timezone
from asn1crypto import core

CASES = [
    (23, "500101000000Z"), (23, "491231235959Z"), (23, "000101000000Z"), (23, "990101000000Z"),
    (23, "240229143000Z"), (23, "2402291430Z"), (23, "240229143000+0530"), (23, "240229143000-0800"),
    (23, "380119031408Z"), (23, "380119031408+0000"), (23, "240229143000"), (23, "240230143000Z"),
    (23, "241301000000Z"), (23, "240229246000Z"), (23, "24022914300Z"), (23, "240229143000+05"),
    (23, "240229143000.5Z"), (23, "230229000000Z"),
    (24, "19500101000000Z"), (24, "20491231235959Z"), (24, "20500101000000Z"), (24, "19491231235959Z"),
    (24, "20240229143000Z"), (24, "20240229143000.5Z"), (24, "20240229143000.123456Z"),
    (24, "20240229143000.000001Z"), (24, "20240229143000,25Z"), (24, "20240229143000.1200Z"),
    (24, "2024022914Z"), (24, "2024022914.5Z"), (24, "202402291430Z"), (24, "202402291430.25Z"),
    (24, "20240229143000+0530"), (24, "20240229143000-0800"), (24, "20240229143000+05"),
    (24, "20240229143000.75-0130"), (24, "21060207062816Z"), (24, "99991231235959.999999Z"),
    (24, "19040101000000Z"), (24, "19031231235959Z"),
    (24, "20230229000000Z"), (24, "20240229143060Z"), (24, "20240229250000Z"), (24, "2024022914300Z"),
    (24, "20240229143000.Z"), (24, "20240229143000+053"), (24, "20240229143000Zjunk"),
    (24, "20240229143000.1234565Z"), (24, "20240229143000.9999995Z"),
]

EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)


def der(cls, moment):
    try:
        return str(cls(moment))
    except ValueError:
        return "-"


for tag, text in CASES:
    cls = core.UTCTime if tag == 23 else core.GeneralizedTime
    try:
        moment = cls(text).native
    except ValueError:
        moment = None
    if moment is not None and moment.tzinfo is None:
        continue
    if moment is None:
        print(tag, text, "invalid", "-", "-")
        continue
    delta = moment - EPOCH
    micros = (delta.days * 86400 + delta.seconds) * 1000000 + delta.microseconds
    print(tag, text, micros, der(core.GeneralizedTime, moment), der(core.UTCTime, moment))
