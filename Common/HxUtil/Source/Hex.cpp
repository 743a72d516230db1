#include "EncodingCommon.h"

#include <array>

namespace HxUtil {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::array<uint8_t, 256> kHexValues =
    ValueTable({{"0123456789ABCDEF", 0}, {"abcdef", 10}});

CMemBlob Encode(const IConstMem& bytes, uint32_t group) {
    const uint64_t digits = uint64_t{bytes.Size()} * 2;
    const uint64_t spaces = group && digits ? (digits - 1) / group : 0;
    CMemBlob out = NewResult(digits + spaces + 1);
    uint8_t* o = out.MakeUnique();
    const uint8_t* in = bytes.Data();
    uint64_t position = 0; // digits written so far
    for (uint32_t i = 0; i < bytes.Size(); ++i) {
        for (uint8_t nibble : {uint8_t(in[i] >> 4), uint8_t(in[i] & 0xF)}) {
            *o++ = static_cast<uint8_t>(kDigits[nibble]);
            if (group && ++position % group == 0 && position != digits) *o++ = ' ';
        }
    }
    *o = 0;
    return out;
}

} // namespace

CMemBlob NewResult(uint64_t size) {
    if (size > UINT32_MAX) throw SimpleException(0x10000002, kEncodingSource, __LINE__);
    CMemBlob out(static_cast<uint32_t>(size), CMemBlob::kStep);
    out.SetLength(static_cast<uint32_t>(size));
    return out;
}

CMemBlob EncodeHex(const IConstMem& bytes) {
    return Guarded(kErrEncode, __LINE__, [&] { return Encode(bytes, 0); });
}

CMemBlob EncodeHex(const IConstMem& bytes, uint32_t group) {
    return Guarded(kErrEncode, __LINE__, [&] { return Encode(bytes, group); });
}

CMemBlob DecodeHex(const IConstMem& text) {
    return Guarded(kErrDecode, __LINE__, [&] {
        if (text.Size() == 0) return CMemBlob();
        CMemBlob out = NewResult(uint64_t{text.Size()} / 2 + 1);
        uint8_t* o = out.MakeUnique();
        uint32_t n = 0;
        int high = -1;
        const uint8_t* in = text.Data();
        for (uint32_t i = 0; i < text.Size(); ++i) {
            uint8_t v = kHexValues[in[i]];
            if (v == kSkip) continue;
            if (high < 0) {
                high = v;
            } else {
                o[n++] = static_cast<uint8_t>(high << 4 | v);
                high = -1;
            }
        }
        if (high >= 0) o[n++] = static_cast<uint8_t>(high << 4);
        out.SetLength(n);
        return out;
    });
}

} // namespace HxUtil
