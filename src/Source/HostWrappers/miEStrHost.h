// Shared inside the miEStr module: the host frame with the module's source name, the
// CoreTool table the conversions use, and the raw stores behind the public operations.
#pragma once
#include "HostFrame.h"
#include "miEStr.h"

#include <cstdarg>
#include <cstdint>

namespace estr {

constexpr const char* kSource = "miEStr";

template <class Body> auto Call(int32_t line, Body&& body) {
    return HostCall(kSource, line, body);
}

// The "CoreTool" table at 0x50010, acquired on first need and kept for the host it came from;
// null when the host refuses it.
TarvHFT CoreTool();

// Whether the value's bytes are UTF-16 with the marker (encodings 2 and 22).
inline bool IsWide(int32_t encoding) {
    return encoding == kEStrUTF16 || encoding == kEStrUTF16Raw;
}

// Replaces the value's bytes with count bytes followed by two zero bytes and sets the
// encoding; the reserved word is cleared.  bytes may point into the value's own buffer.
void Store(miEStr* value, const void* bytes, int32_t count, int32_t encoding);
// Appends count raw bytes, keeping the two zero bytes behind the text.
void AppendBytes(miEStr* value, const void* bytes, int32_t count);
// Removes a leading language escape of a UTF-16 value (encoding 2) and records its codes.
void LanguageEscape(miEStr* value);
// An empty value of the encoding: FE FF 00 00 for 2 and 22, an empty 8-bit text of 1 for 3,
// an empty 8-bit text otherwise.
void StoreEmpty(miEStr* value, int32_t encoding);

// Formats into the value with vsnprintf (at most 4,096 characters) in its current encoding.
void FormatInto(miEStr* value, const char* format, va_list args);

} // namespace estr
