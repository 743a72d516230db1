// miEStr: life cycle, storage and the content operations.
#include "miEStr.h"

#include "HostStrings.h"
#include "Jq_MemImpl.h"
#include "SafeFormat.h"
#include "miEStrHost.h"

#include "HxUtil/Exception.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace estr;

namespace {

constexpr uint32_t kNoMemory = 0x10000002;
constexpr uint32_t kOverflow = 0x40000001;
constexpr uint32_t kBadSize = 0x40000003;

void* CallocOrThrow(uint32_t count, uint32_t size) {
    void* p = Jq_MemCalloc(count, size);
    if (!p) throw HxUtil::SimpleException(kNoMemory, "miUtils", 1117);
    return p;
}

miEStr* NewValue() {
    return static_cast<miEStr*>(CallocOrThrow(1, sizeof(miEStr)));
}

// Looks for the big-endian UTF-16 byte order mark. The count is tested first, so shorter input is
// not read.
bool StartsWithMarker(const void* bytes, int32_t count) {
    auto* b = static_cast<const uint8_t*>(bytes);
    return count >= 2 && b[0] == 0xFE && b[1] == 0xFF;
}

// Encodings 2 and 3 become 2 for bytes with the marker and 1 otherwise.
int32_t Decide(int32_t encoding, const void* bytes, int32_t count) {
    // With kEStrAuto the bytes FE FF 00 41 give kEStrUTF16, and a lone 41 gives kEStrPDFDoc. A
    // request for kEStrUTF16 without the marker also ends as kEStrPDFDoc; other encodings are
    // taken at their word.
    if (encoding != kEStrUTF16 && encoding != kEStrAuto) return encoding;
    return StartsWithMarker(bytes, count) ? kEStrUTF16 : kEStrPDFDoc;
}

int32_t HostLength(const char* s) {
    return static_cast<int32_t>(Jq_StrLen(s));
}

// Writes through a volatile pointer are kept by the compiler even when the memory is freed right
// afterwards.
void Wipe(void* p, size_t n) {
    volatile auto* b = static_cast<volatile uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = 0;
}

// A value made, then filled by fill; a failure frees it before the error leaves.
template <class Fill> miEStr* Made(Fill&& fill) {
    miEStr* value = NewValue();
    try {
        fill(value);
    } catch (...) {
        miEStrFree(value);
        throw;
    }
    return value;
}

} // namespace

namespace estr {

void Store(miEStr* value, const void* bytes, int32_t count, int32_t encoding) {
    // The bytes may lie in the buffer that the reserve moves.
    std::vector<char> copy(static_cast<const char*>(bytes),
                           static_cast<const char*>(bytes) + count);
    // Room for the content and its two zero bytes, with some to spare.
    miEStrReserve(value, count + 4);
    if (count) std::memcpy(value->buffer, copy.data(), static_cast<size_t>(count));
    // Two zero bytes end the content, so that UTF-16 text closes with a whole zero unit. They are
    // not part of the length.
    value->buffer[count] = value->buffer[count + 1] = 0;
    value->length = count;
    value->encoding = encoding;
    value->reserved = 0;
}

// An empty wide value still holds the marker and has length 2; an empty narrow one has length 0.
// kEStrAuto becomes kEStrPDFDoc here.
void StoreEmpty(miEStr* value, int32_t encoding) {
    if (IsWide(encoding))
        Store(value, "\xFE\xFF", 2, encoding);
    else
        Store(value, "", 0, encoding == kEStrAuto ? kEStrPDFDoc : encoding);
}

// Adds raw bytes without converting them: they must already be in the value's encoding and carry
// no marker of their own. They may come from the value's own buffer, hence the copy before the
// reserve.
void AppendBytes(miEStr* value, const void* bytes, int32_t count) {
    if (count <= 0) return;
    std::vector<char> copy(static_cast<const char*>(bytes),
                           static_cast<const char*>(bytes) + count);
    miEStrReserve(value, value->length + count + 4);
    std::memcpy(value->buffer + value->length, copy.data(), static_cast<size_t>(count));
    value->length += count;
    value->buffer[value->length] = value->buffer[value->length + 1] = 0;
    value->reserved = 0;
}

// Takes a leading language escape out of UTF-16 text and stores its codes. FE FF 00 1B 65 6E 55 53
// 00 1B 00 41 gives language 0x656E and country 0x5553; end reaches 10, the length falls from 12
// to 4, and FE FF 00 41 remains.
void LanguageEscape(miEStr* value) {
    if (value->encoding != kEStrUTF16 || value->length < 4) return;
    auto* b = reinterpret_cast<uint8_t*>(value->buffer);
    if (b[2] != 0x00 || b[3] != 0x1B) return;
    int32_t end = 4; // past the opening escape unit
    auto letters = [&](int32_t at) {
        // The length is checked before either byte is read, so an escape cut off at the end of the
        // text is not read past.
        return at + 2 <= value->length && std::isalpha(b[at]) && std::isalpha(b[at + 1]);
    };
    uint16_t language = 0, country = 0;
    // Without two letters here only the opening escape unit is removed, and both codes are set to
    // 0.
    if (letters(end)) {
        language = static_cast<uint16_t>(b[end] << 8 | b[end + 1]);
        end += 2;
        if (letters(end)) {
            country = static_cast<uint16_t>(b[end] << 8 | b[end + 1]);
            end += 2;
        }
        if (end + 2 <= value->length && b[end] == 0x00 && b[end + 1] == 0x1B) end += 2;
    }
    // Move the rest, terminator included, up behind the marker.
    std::memmove(b + 2, b + end, static_cast<size_t>(value->length - end + 2));
    value->length -= end - 2;
    value->language = language;
    value->country = country;
}

void FormatInto(miEStr* value, const char* format, va_list args) {
    char text[4097];
    // The text is complete in the local buffer before the value changes, so an argument may point
    // into the value's own buffer.
    SafeVsnprintf(text, sizeof text, format, args);
    miEStrAssign(value, text, value->encoding);
}

} // namespace estr

// Makes the capacity fit the needed bytes, growing or shrinking the buffer. Shrinking can cut off
// old content, so a caller that wants to keep it must count it in the size, as AppendBytes does.
void miEStrReserve(miEStr* value, int32_t needed) {
    if (needed < 0) ThrowHostRaise(kBadSize, kSource, __LINE__);
    // Rounds down to a multiple of 32 and adds 64, which leaves at least 33 spare bytes: 10 gives
    // 64, 100 gives 96 + 64 = 160.
    int64_t wanted = int64_t{needed} / 32 * 32 + 64;
    if (wanted > INT32_MAX) ThrowHostRaise(kOverflow, kSource, __LINE__);
    if (value->capacity < wanted) {
        if (!value->buffer) {
            value->buffer = static_cast<char*>(CallocOrThrow(1, static_cast<uint32_t>(wanted)));
            value->capacity = static_cast<int32_t>(wanted);
            return;
        }
        // Doubling keeps repeated appends from reallocating each time: a capacity of 64 with 160
        // wanted goes to 128, then 256.
        int64_t capacity = value->capacity;
        while (capacity < wanted) {
            capacity *= 2;
            if (capacity > INT32_MAX) ThrowHostRaise(kOverflow, kSource, __LINE__);
        }
        value->buffer =
            static_cast<char*>(Jq_MemRealloc(value->buffer, static_cast<uint32_t>(capacity)));
        // Reallocation leaves the added part undefined, so it is zeroed to match a fresh buffer.
        std::memset(value->buffer + value->capacity, 0,
                    static_cast<size_t>(capacity - value->capacity));
        // Shrinks only when half the capacity is enough and more than 128 bytes are held. A
        // capacity of 256 with 70 needed wants 128 and is cut to that.
        value->capacity = static_cast<int32_t>(capacity);
    } else if (wanted <= value->capacity / 2 && value->capacity > 128) {
        value->buffer =
            static_cast<char*>(Jq_MemRealloc(value->buffer, static_cast<uint32_t>(wanted)));
        value->capacity = static_cast<int32_t>(wanted);
    }
}

// The marker decides between the two encodings for kEStrUTF16 and kEStrAuto; any other encoding is
// stored as given. A null string with kEStrUTF16 becomes a value holding just the marker.
miEStr* miEStrNew(const char* hostString, int32_t encoding) {
    return Made([&](miEStr* v) {
        int32_t n = HostLength(hostString);
        if (encoding == kEStrUTF16 && !hostString) {
            StoreEmpty(v, kEStrUTF16);
        } else {
            int32_t e = encoding == kEStrAuto || encoding == kEStrUTF16
                            ? Decide(encoding, hostString, n)
                            : encoding;
            Store(v, hostString ? hostString : "", n, e);
        }
        LanguageEscape(v);
    });
}

miEStr* miEStrNewFromQelObj(TarvQelObj object) {
    miEStr* value = miEStrNew(nullptr, kEStrPDFDoc);
    try {
        miEStrSetFromQelObj(value, object);
    } catch (...) {
        miEStrFree(value);
        throw;
    }
    return value;
}

// The host's bytes are copied into the new value and freed here on success and on failure. A null
// text gives an empty kEStrPDFDoc value.
miEStr* miEStrNewFromHostText(TarvText text) {
    if (!text) return miEStrNew(nullptr, kEStrPDFDoc);
    char* bytes = Call(__LINE__, [&] {
        return HostEntry<TarvHxText::GetPDFTextProc>(gHxExtraHFT, TarvHxText::kGetPDFText)(text,
                                                                                           nullptr);
    });
    miEStr* value = nullptr;
    try {
        value = miEStrNew(bytes, kEStrAuto);
    } catch (...) {
        Jq_MemFree(bytes);
        throw;
    }
    Jq_MemFree(bytes);
    return value;
}

miEStr* miEStrClone(const miEStr* source) {
    return Made([&](miEStr* v) {
        miEStrSetBytes(v, source->buffer, source->encoding, source->length);
        // miEStrSetBytes may choose another encoding from the bytes and resets fields on the way,
        // so the source's own settings are put back afterwards.
        v->encoding = source->encoding;
        v->reserved = source->reserved;
        v->language = source->language;
        v->country = source->country;
    });
}

// Converts a copy and leaves the source as it is. A null source gives null.
miEStr* miEStrCloneAs(const miEStr* source, int32_t encoding) {
    if (!source) return nullptr;
    miEStr* clone = miEStrClone(source);
    try {
        miEStrSetEncoding(clone, encoding);
    } catch (...) {
        miEStrFree(clone);
        throw;
    }
    return clone;
}

void miEStrFree(miEStr* value) {
    if (!value) return;
    Jq_MemFree(value->buffer);
    Jq_MemFree(value);
}

// Unlike miEStrFree, this overwrites the whole buffer capacity and the structure before freeing
// them, and clears the caller's pointer.
void miEStrDestroy(miEStr** value) {
    if (!value || !*value) return;
    miEStr* v = *value;
    if (v->buffer) Wipe(v->buffer, static_cast<size_t>(v->capacity));
    // Kept aside because wiping the structure also wipes its buffer pointer.
    char* buffer = v->buffer;
    Wipe(v, sizeof *v);
    Jq_MemFree(buffer);
    Jq_MemFree(v);
    *value = nullptr;
}

int32_t miEStrGetEncoding(const miEStr* value) {
    return value->encoding;
}
const char* miEStrGetBuffer(const miEStr* value) {
    return value->buffer;
}
int32_t miEStrGetLength(const miEStr* value) {
    return value->length;
}

bool miEStrIsEmpty(const miEStr* value) {
    // A UTF-16 value with nothing but its marker has length 2, so lengths below 3 count as empty.
    return value->encoding == kEStrUTF16 ? value->length < 3 : value->length == 0;
}

void miEStrAssign(miEStr* value, const char* hostString, int32_t encoding) {
    value->reserved = 0;
    if (!hostString) {
        // A null string with kEStrAuto becomes empty UTF-16 here, whereas miEStrSetBytes without
        // bytes makes it empty kEStrPDFDoc.
        StoreEmpty(value, encoding == kEStrAuto ? kEStrUTF16 : encoding);
    } else {
        int32_t n = HostLength(hostString);
        Store(value, hostString, n, Decide(encoding, hostString, n));
    }
    LanguageEscape(value);
}

// The length is passed in, so the bytes may contain zeros and need no terminator.
void miEStrSetBytes(miEStr* value, const void* bytes, int32_t encoding, int32_t count) {
    if (!bytes || count <= 0) {
        StoreEmpty(value, encoding);
        return;
    }
    Store(value, bytes, count, Decide(encoding, bytes, count));
    LanguageEscape(value);
}

void miEStrCopy(miEStr* target, const miEStr* source) {
    // Copying a value onto itself changes nothing, so it is skipped.
    if (target == source) return;
    miEStrSetBytes(target, source->buffer, source->encoding, source->length);
    target->encoding = source->encoding;
    target->reserved = source->reserved;
    target->language = source->language;
    target->country = source->country;
}

void miEStrFormat(miEStr* value, const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        FormatInto(value, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void miEStrAppendChar(miEStr* value, uint16_t unit) {
    if (IsWide(value->encoding)) {
        // Wide text is stored high byte first: 0x20AC is appended as 20 AC. A narrow value
        // receives only the low byte, AC.
        const char be[2] = {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
        AppendBytes(value, be, 2);
    } else {
        const char low = static_cast<char>(unit & 0xFF);
        AppendBytes(value, &low, 1);
    }
}

void miEStrAppendHostString(miEStr* value, const char* hostString) {
    int32_t n = HostLength(hostString);
    if (n == 0) return;
    // A marker at the start of the added string is dropped, because it belongs only at the front
    // of the whole value. The bytes are not converted.
    int32_t skip = StartsWithMarker(hostString, n) ? 2 : 0;
    AppendBytes(value, hostString + skip, n - skip);
}

void miEStrPrepend(miEStr* value, const char* hostString) {
    if (HostLength(hostString) == 0) return;
    miEStr* joined = miEStrNew(hostString, value->encoding);
    try {
        // The old text's marker is skipped, as it would otherwise end up in the middle of the
        // joined text.
        int32_t skip = IsWide(value->encoding) && value->length >= 2 ? 2 : 0;
        AppendBytes(joined, value->buffer + skip, value->length - skip);
        joined->reserved = value->reserved;
        joined->language = value->language;
        joined->country = value->country;
        // The value is first changed here, so an error in building the joined text leaves it as it
        // was.
        miEStrCopy(value, joined);
    } catch (...) {
        miEStrDestroy(&joined);
        throw;
    }
    miEStrDestroy(&joined);
}

// The argument list must end with a null miEStr pointer, which stops the loop. A first source that
// is null or has length 0 returns before the list is read; later values of length 0 are skipped.
void miEStrConcat(miEStr* target, const miEStr* source, ...) {
    if (!source || source->length < 1) return;
    va_list args;
    va_start(args, source);
    try {
        for (const miEStr* s = source; s; s = va_arg(args, const miEStr*)) {
            if (s->length < 1) continue;
            // Works on a copy converted to the target's encoding, so the sources stay unchanged. A
            // wide copy is then added without its marker.
            miEStr* clone = miEStrCloneAs(s, target->encoding);
            try {
                int32_t skip = IsWide(clone->encoding) ? 2 : 0;
                AppendBytes(target, clone->buffer + skip, clone->length - skip);
            } catch (...) {
                miEStrDestroy(&clone);
                throw;
            }
            miEStrDestroy(&clone);
        }
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void miEStrReplaceAll(miEStr* value, miEStr* pattern, miEStr* replacement) {
    // Pattern and replacement are converted in place, so the caller's own values may come back in
    // another encoding.
    miEStrSetEncoding(pattern, value->encoding);
    miEStrSetEncoding(replacement, value->encoding);
    int32_t start = IsWide(value->encoding) ? 2 : 0;
    // Wide text is scanned in whole units, so a match cannot begin in the middle of one.
    int32_t step = start ? 2 : 1;
    int32_t patternStart = IsWide(pattern->encoding) ? 2 : 0;
    int32_t patternLength = pattern->length - patternStart;
    // An empty pattern would match everywhere without moving the position, and the loop would not
    // end.
    if (patternLength <= 0) return;
    int32_t replacementStart = IsWide(replacement->encoding) ? 2 : 0;
    miEStr* result = miEStrNew(nullptr, value->encoding);
    try {
        // Gives a wide result its marker before text is appended.
        StoreEmpty(result, value->encoding);
        for (int32_t pos = start; pos < value->length;) {
            if (pos + patternLength <= value->length &&
                std::memcmp(value->buffer + pos, pattern->buffer + patternStart,
                            static_cast<size_t>(patternLength)) == 0) {
                AppendBytes(result, replacement->buffer + replacementStart,
                            replacement->length - replacementStart);
                // Scanning goes on behind the match in the source, so inserted text is not
                // searched again.
                pos += patternLength;
            } else {
                AppendBytes(result, value->buffer + pos, std::min(step, value->length - pos));
                pos += step;
            }
        }
        result->language = value->language;
        result->country = value->country;
        miEStrCopy(value, result);
    } catch (...) {
        miEStrDestroy(&result);
        throw;
    }
    miEStrDestroy(&result);
}

int16_t miEStrCompare(const miEStr* a, const miEStr* b) {
    if (a->encoding == b->encoding || (IsWide(a->encoding) && IsWide(b->encoding)))
        return static_cast<int16_t>(CompareHostStrings(a->buffer, b->buffer));
    // With one wide and one narrow value, only the narrow one is converted, as a temporary UTF-16
    // copy. The other pointer stays null, which miEStrDestroy accepts.
    miEStr* wideA = IsWide(a->encoding) ? nullptr : miEStrCloneAs(a, kEStrUTF16);
    miEStr* wideB = nullptr;
    int16_t result = 0;
    try {
        wideB = IsWide(b->encoding) ? nullptr : miEStrCloneAs(b, kEStrUTF16);
        result = static_cast<int16_t>(
            CompareHostStrings((wideA ? wideA : a)->buffer, (wideB ? wideB : b)->buffer));
    } catch (...) {
        miEStrDestroy(&wideA);
        throw;
    }
    miEStrDestroy(&wideA);
    miEStrDestroy(&wideB);
    return result;
}

void miEStrHolderAssign(miEStrHolder& holder, const char* hostString) {
    if (!holder.value)
        holder.value = miEStrNew(hostString, kEStrAuto);
    else
        miEStrAssign(holder.value, hostString, kEStrAuto);
}

// An empty addition changes nothing, and an empty or missing holder value takes on the other's
// text and encoding. Equal encodings are appended directly; different ones meet in UTF-16.
void miEStrHolderAppend(miEStrHolder& holder, const miEStrHolder& other) {
    if (!other.value || miEStrIsEmpty(other.value)) return;
    if (!holder.value) {
        holder.value = miEStrClone(other.value);
        return;
    }
    if (miEStrIsEmpty(holder.value)) {
        miEStrCopy(holder.value, other.value);
        return;
    }
    if (holder.value->encoding == other.value->encoding) {
        miEStrAppendHostString(holder.value, other.value->buffer);
        return;
    }
    miEStr* clone = miEStrCloneAs(other.value, kEStrUTF16);
    try {
        // The holder's value stays UTF-16 from here on. The copy of the other text is made first,
        // so a failure there leaves the holder untouched.
        miEStrSetEncoding(holder.value, kEStrUTF16);
        // Skips the copy's two marker bytes, since the holder's text already starts with its own.
        AppendBytes(holder.value, clone->buffer + 2, clone->length - 2);
    } catch (...) {
        miEStrDestroy(&clone);
        throw;
    }
    miEStrDestroy(&clone);
}

void miEStrHolderAppendString(miEStrHolder& holder, const char* hostString) {
    miEStrHolder part;
    // The string's encoding is read from its marker, so miEStrHolderAppend can convert where the
    // two differ.
    part.value = miEStrNew(hostString, kEStrAuto);
    miEStrHolderAppend(holder, part);
}
