/*
 * Decodes and encodes percent escapes in byte strings and turns URL bytes into UTF-8 text. Both
 * directions write through Output, which goes on counting once the target is full, so a call with
 * a null or short target still learns the length it needs. IsEscape decides for both what an
 * escape is, so the encoder leaves existing escapes alone. URLBytesToUTF8 tries the decoder first,
 * keeps its result only if IsMultiByteUTF8 accepts it, and otherwise converts the undecoded
 * source.
 */
#include "PercentEncoding.h"

namespace {

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Whether source[i] is "%" followed by two hex digits within n bytes.
bool IsEscape(const unsigned char* s, uint32_t i, uint32_t n) {
    // Callers pass i < n, so n - i cannot wrap. The length test must precede the two reads: for
    // "%4" n - i is 2 and s[i + 2] is not touched.
    return s[i] == '%' && n - i >= 3 && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0;
}

// Writes bytes while there is room and counts them all.
class Output {
public:
    // A null target or a null length gives room 0, and Put then only counts.
    Output(char* target, uint32_t* length)
        : target_(target), room_(target && length ? *length : 0) {}
    void Put(unsigned char c) {
        if (count_ < room_) target_[count_] = static_cast<char>(c);
        ++count_;
    }
    // A failure passed in wins over the room check; length then holds the bytes counted up to the
    // failure.
    int Finish(uint32_t* length, int result) const {
        if (length) *length = count_;
        if (result != 0) return result;
        return count_ > room_ ? 2 : 0;
    }

private:
    char* target_;
    uint32_t room_;
    uint32_t count_ = 0;
};

constexpr char kUpperDigits[] = "0123456789ABCDEF";

} // namespace

int PercentDecode(const char* source, uint32_t sourceLength, char* target, uint32_t* length,
                  bool onlyHighBytes, bool strict) {
    auto* s = reinterpret_cast<const unsigned char*>(source);
    Output out(target, length);
    for (uint32_t i = 0; i < sourceLength; ++i) {
        if (s[i] != '%') {
            out.Put(s[i]);
        } else if (IsEscape(s, i, sourceLength)) {
            int high = HexValue(s[i + 1]), low = HexValue(s[i + 2]);
            // A high digit below 8 means a byte below 0x80: "%41" stays as three characters while
            // "%E9" becomes one byte.
            if (onlyHighBytes && high < 8) {
                out.Put(s[i]);
                out.Put(s[i + 1]);
                out.Put(s[i + 2]);
            } else {
                out.Put(static_cast<unsigned char>(high << 4 | low));
            }
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else if (strict) {
            return out.Finish(length, kPercentBadEscape);
        } else {
            out.Put(s[i]);
        }
    }
    return out.Finish(length, kPercentOK);
}

int PercentEncode(const char* source, uint32_t sourceLength, char* target, uint32_t* length,
                  bool webMode, const uint8_t* mask) {
    auto* s = reinterpret_cast<const unsigned char*>(source);
    Output out(target, length);
    for (uint32_t i = 0; i < sourceLength; ++i) {
        unsigned char c = s[i];
        // The mask has one bit per byte value, bit c & 7 of byte c >> 3, so 0xE9 is bit 1 of byte
        // 29. Web mode ignores the mask, and a null mask escapes nothing.
        bool escape =
            webMode ? (c == ' ' || c == '#' || c == '%') : (mask && (mask[c >> 3] >> (c & 7) & 1));
        if (c == '%' && IsEscape(s, i, sourceLength)) escape = false;
        if (escape) {
            out.Put('%');
            out.Put(static_cast<unsigned char>(kUpperDigits[c >> 4]));
            out.Put(static_cast<unsigned char>(kUpperDigits[c & 15]));
        } else {
            out.Put(c);
        }
    }
    return out.Finish(length, kPercentOK);
}

// True only when the whole input is well-formed and holds at least one multi-byte sequence; empty
// and plain ASCII input give false.
bool IsMultiByteUTF8(const uint8_t* b, uint32_t n) {
    bool multi = false;
    for (uint32_t i = 0; i < n;) {
        uint8_t c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        uint32_t follow;
        uint8_t low = 0x80, high = 0xBF; // the range of the first continuation byte
        // C0 and C1 could only start overlong forms, so they end in the rejection below.
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            if (c == 0xE0) low = 0xA0;  // overlong
            if (c == 0xED) high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            if (c == 0xF0) low = 0x90;  // overlong
            if (c == 0xF4) high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (n - i <= follow) return false; // ends inside a sequence
        if (b[i + 1] < low || b[i + 1] > high) return false;
        for (uint32_t k = 2; k <= follow; ++k)
            if ((b[i + k] & 0xC0) != 0x80) return false;
        multi = true;
        i += follow + 1;
    }
    return multi;
}

uint32_t URLBytesToUTF8(const char* source, uint32_t sourceLength, bool onlyHighBytes,
                        char* buffer) {
    // Doubling in 64 bits cannot wrap. Decoding never lengthens the text, so the capped room is
    // still enough.
    const uint64_t room = uint64_t{sourceLength} * 2;
    uint32_t length = room > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(room);
    if (PercentDecode(source, sourceLength, buffer, &length, onlyHighBytes, true) == kPercentOK &&
        IsMultiByteUTF8(reinterpret_cast<const uint8_t*>(buffer), length)) {
        buffer[length] = 0;
        return length;
    }
    // Latin-1 to UTF-8: at most two bytes per source byte, so the buffer always suffices.
    uint32_t n = 0;
    // Starts over from the source and overwrites what decoding left in the buffer; 0xE9 becomes C3
    // A9.
    for (uint32_t i = 0; i < sourceLength; ++i) {
        auto c = static_cast<unsigned char>(source[i]);
        if (c < 0x80) {
            buffer[n++] = static_cast<char>(c);
        } else {
            buffer[n++] = static_cast<char>(0xC0 | c >> 6);
            buffer[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    buffer[n] = 0;
    return n;
}
