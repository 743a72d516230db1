// The time an RFC 3161 token states, read from the signature value that carries it.
#pragma once
#include <string>

namespace tarvix {

// The genTime of the time-stamp token in the first signer's unsigned attributes
// (id-aa-timeStampToken) of a CMS signature value, as a PDF date "D:YYYYMMDDHHmmSSZ"; "" when
// the value is no CMS value or carries no readable token.  Bytes after the value (the
// zero padding of /Contents) are ignored.
std::string TokenTime(const std::string& signatureValue);

} // namespace tarvix
