#!/usr/bin/python3
"""der_value.der_element against values padded as a signature's /Contents is: a real CMS value
made by openssl whose last byte is zero, read back by openssl asn1parse and asn1crypto, and a
table of headers, each with the element it must give or the error it must raise."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from der_value import der_element  # noqa: E402

from asn1crypto import cms  # noqa: E402


def openssl(*args, data=None):
    return subprocess.run(["openssl", *args], input=data, capture_output=True)


class SignatureValue(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        """A detached CMS signature by openssl, its signature's last byte made zero so that the
        whole value ends in 0x00 (the DER stays well formed; the lengths do not change)."""
        with tempfile.TemporaryDirectory() as d:
            key, cert, data = (os.path.join(d, n) for n in ("k.pem", "c.pem", "data"))
            made = openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                           "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=Zero")
            assert made.returncode == 0, made.stderr
            with open(data, "wb") as f:
                f.write(b"signed bytes")
            signed = openssl("cms", "-sign", "-binary", "-outform", "DER", "-in", data,
                             "-signer", cert, "-inkey", key)
            assert signed.returncode == 0, signed.stderr
        info = cms.ContentInfo.load(signed.stdout)
        signer = info["content"]["signer_infos"][0]
        value = signer["signature"].native
        signer["signature"] = value[:-1] + b"\0"
        cls.value = info.dump(force=True)
        assert cls.value[-1] == 0 and len(cls.value) == len(signed.stdout)

    def test_a_value_ending_in_zero_keeps_its_last_byte(self):
        padded = self.value + bytes(8192 - len(self.value))
        self.assertEqual(der_element(padded), self.value)
        # Stripping the padding takes the value's own zero too: the shorter bytes are no DER.
        stripped = padded.rstrip(b"\0")
        self.assertLess(len(stripped), len(self.value))
        for value, good in ((der_element(padded), True), (stripped, False)):
            parsed = openssl("asn1parse", "-inform", "DER", data=value)
            self.assertEqual(parsed.returncode == 0, good, parsed.stdout + parsed.stderr)
        cms.ContentInfo.load(der_element(padded), strict=True)
        with self.assertRaises(ValueError):
            cms.ContentInfo.load(stripped, strict=True).native

    def test_unpadded_value(self):
        self.assertEqual(der_element(self.value), self.value)


class Headers(unittest.TestCase):
    CASES = [
        # (what, bytes, the element, or the start of the error)
        ("short form, ends in zero", "04 03 41 42 00 00 00", "04 03 41 42 00", None),
        ("short form, empty", "05 00 00 00", "05 00", None),
        ("short form, largest", "04 7F" + " 00" * 127 + " 00 00", "04 7F" + " 00" * 127, None),
        ("one length octet", "30 81 80" + " 00" * 130, "30 81 80" + " 00" * 128, None),
        ("two length octets", "30 82 01 00" + " 00" * 300, "30 82 01 00" + " 00" * 256, None),
        ("exactly the bytes", "04 02 00 00", "04 02 00 00", None),
        ("nothing", "", None, "0 bytes"),
        ("a tag alone", "30", None, "1 bytes"),
        ("indefinite length", "30 80 00 00", None, "length octet 0x80"),
        ("nine length octets", "30 89" + " 01" * 9 + " 00" * 4, None, "length octet 0x89"),
        ("length octets cut", "30 82 01", None, "the length runs past"),
        ("element past the bytes", "30 82 01 00 00 00", None, "an element of 260 bytes"),
        ("short element past the bytes", "04 05 00 00", None, "an element of 7 bytes"),
    ]

    def test_table(self):
        for what, data, element, error in self.CASES:
            with self.subTest(what):
                data = bytes.fromhex(data)
                if error is None:
                    self.assertEqual(der_element(data), bytes.fromhex(element))
                else:
                    with self.assertRaises(ValueError) as raised:
                        der_element(data)
                    self.assertTrue(str(raised.exception).startswith(error), str(raised.exception))


if __name__ == "__main__":
    unittest.main()
