// The portable text layer: host texts reached through the host's text entries, with the
// text formats of the ASN.1 string types.  Host calls run inside a host exception frame; a
// host error becomes asraise_error, the layer's own checks throw HxUtil::SimpleException.
#pragma once
#include <TarvTextHFT.h>

#include <cstdint>

namespace HxUtil {
class CMemBlob;
}

// Text formats: the ASN.1 universal tags of the string types the layer accepts.
enum Jq_TextFormat : uint32_t {
    kJq_UTF8String = 12,
    kJq_PrintableString = 19,
    kJq_T61String = 20, // read only
    kJq_IA5String = 22,
    kJq_VisibleString = 26,
    kJq_BMPString = 30,
};

constexpr uint32_t kJq_ErrTextFormat = 0x22000001;   // a format the layer does not offer
constexpr uint32_t kJq_ErrTextEncoding = 0x22000002; // a text the format cannot hold

TarvText Jq_TextNew();
void Jq_TextDestroy(TarvText text); // null does nothing
TarvText Jq_TextDup(TarvText text); // null gives null
bool Jq_TextIsEmpty(TarvText text); // null is empty
bool Jq_TextIsFormat(uint32_t format);
bool Jq_TextCanEncode(TarvText text, uint32_t format);
TarvText Jq_TextFromBytes(const void* bytes, uint32_t count, uint32_t format);
// The text's bytes in the format, without a terminator, replacing the buffer's content.
HxUtil::CMemBlob& Jq_TextToBytes(TarvText text, HxUtil::CMemBlob& buffer, uint32_t format);
// -1, 0 or 1; an absent or empty text sorts before every other.
int Jq_TextCompare(TarvText a, TarvText b);
void Jq_TextAppend(TarvText target, TarvText source);

// Writes value in radix (2 to 36, upper-case letters) into buffer (at least 34 bytes),
// zero-terminated; returns buffer.
char* IntToText(int32_t value, char* buffer, int radix);
