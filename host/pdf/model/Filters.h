// Stream filters: decoding of FlateDecode (with PNG and TIFF predictors), LZWDecode,
// ASCIIHexDecode, ASCII85Decode and RunLengthDecode, and encoding with FlateDecode.
#pragma once
#include "Object.h"

#include <string>
#include <string_view>

namespace tarv::pdf {

// Undoes the filters that the stream dictionary names.  Fails with kErrFilter for a filter the
// layer does not decode or data it cannot, and with kErrLimit when the result would exceed
// limit bytes.  The bytes are taken by value, so that a caller done with them moves them in.
std::string DecodeStream(std::string raw, const Node& dict, size_t limit = kMaxDecoded);
// The length of what DecodeStream gives, counted as the data is decoded piece by piece: the
// decoded bytes are never held.  Fails as DecodeStream does.
size_t DecodedLength(std::string_view raw, const Node& dict, size_t limit = kMaxDecoded);
// Whether DecodeStream can undo every filter the dictionary names.
bool CanDecode(const Node& dict);

// The bytes are taken by value, so that a caller done with them moves them in.
std::string FlateDecode(std::string in, size_t limit);
std::string FlateEncode(std::string_view in);

} // namespace tarv::pdf
