// Bytes to text and back: upper-case hex (plain or grouped), Base64 (RFC 4648; the URL-safe
// letters decode too) and PEM armour.  Encoders end their text with one zero byte, counted
// in the result's size.
#pragma once
#include "HxUtil/Allocator.h"
#include "HxUtil/MemBlob.h"
#include "HxUtil/OutputIterator.h"

#include <cstdint>

namespace HxUtil {

// Failure codes of this module.
constexpr uint32_t kErrEncode = 0x1000000E;
constexpr uint32_t kErrDecode = 0x1000000F;
constexpr uint32_t kErrBase64Dangling = 0x10000012; // a group that ends with a single value
constexpr uint32_t kErrCancel = 0x10000014;
constexpr uint32_t kErrPEMNotFound = 0x10000015;
constexpr uint32_t kErrPEMAmbiguous = 0x10000016;

CMemBlob EncodeHex(const IConstMem& bytes);
// A space after every group digits (never after the last digit); 0 is the plain form.
CMemBlob EncodeHex(const IConstMem& bytes, uint32_t group);
// Pairs of digits; other characters are skipped; a lone last digit is a high nibble.
CMemBlob DecodeHex(const IConstMem& text);

// The line layout applies only when both lineLength and lineBreak are given.
CMemBlob EncodeBase64(const IConstMem& bytes, uint32_t lineLength = 0,
                      const char* lineBreak = nullptr);
// Characters outside the alphabet (padding and white space among them) are skipped.
CMemBlob DecodeBase64(const IConstMem& text);

// One armoured block.
struct PEMThingy {
    enum Kind : int32_t { kOther = 0, kCertificate = 1, kCRL = 2 };

    STLBasicString label;
    int32_t kind = kOther;
    CMemBlob data;
};

// Writes every complete block whose END label equals its BEGIN label, in input order.
void ParsePEM(const IConstMem& text, IOutputIterator<const PEMThingy>& sink);
// The data of the single block whose label is one of the accepted labels (null: unused).
CMemBlob DecodePEM(const IConstMem& text, const char* label1, const char* label2 = nullptr,
                   const char* label3 = nullptr);

} // namespace HxUtil
