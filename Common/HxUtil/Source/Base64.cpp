#include "EncodingCommon.h"

#include <array>
#include <cstring>

namespace HxUtil {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::array<uint8_t, 256> kValues = ValueTable({{kAlphabet, 0}, {"-", 62}, {"_", 63}});

// The two characters of every 12-bit value.
constexpr std::array<std::array<uint8_t, 2>, 4096> MakePairTable() {
    std::array<std::array<uint8_t, 2>, 4096> t{};
    for (int i = 0; i < 4096; ++i)
        t[i] = {static_cast<uint8_t>(kAlphabet[i >> 6]), static_cast<uint8_t>(kAlphabet[i & 63])};
    return t;
}
constexpr std::array<std::array<uint8_t, 2>, 4096> kPairs = MakePairTable();

// Writes the characters of 3-byte groups; answers the end of the output.
uint8_t* EncodePlain(const uint8_t* in, uint32_t n, uint8_t* o) {
    uint32_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
        std::memcpy(o, kPairs[v >> 12].data(), 2);
        std::memcpy(o + 2, kPairs[v & 0xFFF].data(), 2);
        o += 4;
    }
    if (uint32_t rest = n - i) {
        uint32_t v = uint32_t{in[i]} << 16 | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
        o[0] = static_cast<uint8_t>(kAlphabet[v >> 18]);
        o[1] = static_cast<uint8_t>(kAlphabet[(v >> 12) & 63]);
        o[2] = rest == 2 ? static_cast<uint8_t>(kAlphabet[(v >> 6) & 63]) : '=';
        o[3] = '=';
        o += 4;
    }
    return o;
}

CMemBlob Encode(const IConstMem& bytes, uint32_t lineLength, const char* lineBreak) {
    const uint64_t chars = (uint64_t{bytes.Size()} + 2) / 3 * 4;
    const bool layout = lineLength && lineBreak;
    if (!layout || chars == 0) {
        CMemBlob out = NewResult(chars + 1);
        *EncodePlain(bytes.Data(), bytes.Size(), out.MakeUnique()) = 0;
        return out;
    }
    // Letters of the break string would decode as data: they become spaces.
    CMemBlob breakText(lineBreak, static_cast<uint32_t>(std::strlen(lineBreak)));
    uint8_t* b = breakText.MakeUnique();
    for (uint32_t i = 0; i < breakText.Size(); ++i)
        if (kValues[b[i]] != kSkip) b[i] = ' ';
    const uint64_t breaks = (chars - 1) / lineLength;
    CMemBlob plain = NewResult(chars);
    EncodePlain(bytes.Data(), bytes.Size(), plain.MakeUnique());
    CMemBlob out = NewResult(chars + breaks * breakText.Size() + 1);
    uint8_t* o = out.MakeUnique();
    const uint8_t* p = plain.Data();
    for (uint64_t done = 0; done < chars;) {
        if (done) {
            breakText.CopyTo(o);
            o += breakText.Size();
        }
        uint64_t line = std::min<uint64_t>(lineLength, chars - done);
        std::memcpy(o, p + done, line);
        o += line;
        done += line;
    }
    *o = 0;
    return out;
}

CMemBlob Decode(const IConstMem& text) {
    const uint32_t n = text.Size();
    if (n == 0) return CMemBlob();
    CMemBlob out = NewResult(uint64_t{n} / 4 * 3 + 3);
    uint8_t* o = out.MakeUnique();
    const uint8_t* in = text.Data();
    const uint8_t* const end = in + n;
    uint32_t acc = 0, count = 0;
    while (in < end) {
        // Fast path: four characters of the alphabet in a row.
        if (count == 0 && end - in >= 4) {
            uint32_t a = kValues[in[0]], b = kValues[in[1]], c = kValues[in[2]], d = kValues[in[3]];
            if (((a | b | c | d) & 0x80) == 0) {
                uint32_t v = a << 18 | b << 12 | c << 6 | d;
                o[0] = static_cast<uint8_t>(v >> 16);
                o[1] = static_cast<uint8_t>(v >> 8);
                o[2] = static_cast<uint8_t>(v);
                o += 3;
                in += 4;
                continue;
            }
        }
        uint32_t v = kValues[*in++];
        if (v == kSkip) continue;
        acc = acc << 6 | v;
        if (++count == 4) {
            o[0] = static_cast<uint8_t>(acc >> 16);
            o[1] = static_cast<uint8_t>(acc >> 8);
            o[2] = static_cast<uint8_t>(acc);
            o += 3;
            acc = count = 0;
        }
    }
    if (count == 1) throw SimpleException(kErrBase64Dangling, kEncodingSource, __LINE__);
    if (count >= 2) {
        acc <<= 6 * (4 - count);
        *o++ = static_cast<uint8_t>(acc >> 16);
        if (count == 3) *o++ = static_cast<uint8_t>(acc >> 8);
    }
    out.SetLength(static_cast<uint32_t>(o - out.Data()));
    return out;
}

} // namespace

CMemBlob EncodeBase64(const IConstMem& bytes, uint32_t lineLength, const char* lineBreak) {
    return Guarded(kErrEncode, __LINE__, [&] { return Encode(bytes, lineLength, lineBreak); });
}

CMemBlob DecodeBase64(const IConstMem& text) {
    return Guarded(kErrDecode, __LINE__, [&] { return Decode(text); });
}

} // namespace HxUtil
