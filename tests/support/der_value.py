"""The DER element at the start of a signature value.

A signature dictionary's /Contents holds the value and then the placeholder's zero bytes. The
value is cut at the length its own header gives: a value may itself end in a zero byte, which
stripping the zeros would take along.

    sys.path.insert(0, SOURCE + "/tests/support")
    from der_value import der_element
    der = der_element(bytes(sig.Contents))
"""


def der_element(data):
    """The first DER element of data (bytes). ValueError when data does not start with a whole
    definite-length element."""
    data = bytes(data)
    if len(data) < 2:
        raise ValueError("%d bytes: no DER element" % len(data))
    first = data[1]
    if first < 0x80:
        size = 2 + first
    else:
        count = first & 0x7F
        if count == 0 or count > 8:
            raise ValueError("length octet %#04x: not a definite DER length" % first)
        if len(data) < 2 + count:
            raise ValueError("the length runs past the %d bytes" % len(data))
        size = 2 + count + int.from_bytes(data[2:2 + count], "big")
    if size > len(data):
        raise ValueError("an element of %d bytes in %d" % (size, len(data)))
    return data[:size]
