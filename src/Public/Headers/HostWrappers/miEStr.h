// miEStr: the plug-in's portable text value.  A value holds host-string bytes in one of the
// encodings below and converts between them through the host's text services.  Its buffer
// is always a valid host string: 8-bit bytes followed by two zero bytes, or UTF-16BE that
// begins FE FF, followed by a zero unit.  Values live in host memory and are handled through
// pointers; host calls run in host exception frames (a host error becomes asraise_error).
//
// Encodings: 0 and 15 the platform's 8-bit encoding, 1 PDFDocEncoding, 2 UTF-16BE with the
// marker (a leading language escape is removed and recorded), 3 automatic (stored as 2 or 1),
// 4 to 14 and 16 to 19 the Mac OS script encodings (see miEStrEncodingToHost), 21 the encoding
// miEStrGuessEncoding picks (as a conversion target), 22 UTF-16BE with the marker, stored
// unchanged.
#pragma once
#include <TarvBase.h>
#include <TarvQelHFT.h>
#include <TarvTextHFT.h>

#include <cstdint>

struct miEStr {
    int32_t encoding;
    char* buffer;      // host memory; null until the first store
    int32_t length;    // bytes of text; the marker of UTF-16 values counts
    int32_t capacity;  // bytes allocated for the buffer
    uint32_t reserved; // cleared by every change, carried over by copies
    uint16_t language; // two ASCII letters of a language escape, 0 for none
    uint16_t country;  // two ASCII letters of a language escape, 0 for none
};

enum miEStrEncoding : int32_t {
    kEStrPlatform = 0,
    kEStrPDFDoc = 1,
    kEStrUTF16 = 2,
    kEStrAuto = 3,
    kEStrPlatform2 = 15,
    kEStrGuess = 21,
    kEStrUTF16Raw = 22,
};

// Life cycle.
miEStr* miEStrNew(const char* hostString, int32_t encoding);
miEStr* miEStrNewFromQelObj(TarvQelObj object);
miEStr* miEStrNewFromHostText(TarvText text);
miEStr* miEStrClone(const miEStr* value);
miEStr* miEStrCloneAs(const miEStr* value, int32_t encoding); // null gives null
void miEStrFree(miEStr* value);
// Overwrites the buffer and the structure with zeros before freeing them; sets *value null.
void miEStrDestroy(miEStr** value);

// Accessors.
int32_t miEStrGetEncoding(const miEStr* value);
const char* miEStrGetBuffer(const miEStr* value);
int32_t miEStrGetLength(const miEStr* value);
bool miEStrIsEmpty(const miEStr* value);

// Content.
void miEStrReserve(miEStr* value, int32_t needed);
void miEStrAssign(miEStr* value, const char* hostString, int32_t encoding);
void miEStrSetBytes(miEStr* value, const void* bytes, int32_t encoding, int32_t count);
void miEStrCopy(miEStr* target, const miEStr* source);
void miEStrFormat(miEStr* value, const char* format, ...) __attribute__((format(printf, 2, 3)));
void miEStrAppendChar(miEStr* value, uint16_t unit);
void miEStrAppendHostString(miEStr* value, const char* hostString);
void miEStrPrepend(miEStr* value, const char* hostString);
// Appends each source (the list ends with a null pointer), converted to the target's encoding.
void miEStrConcat(miEStr* target, const miEStr* source, ...);
// Converts pattern and replacement to the value's encoding, then replaces every occurrence.
void miEStrReplaceAll(miEStr* value, miEStr* pattern, miEStr* replacement);
int16_t miEStrCompare(const miEStr* a, const miEStr* b);
// The Unicode code of the character at index, 0 outside the text.
uint16_t miEStrCharAt(const miEStr* value, int32_t index);
void miEStrSetFromQelObj(miEStr* value, TarvQelObj object);

// Encodings.
void miEStrSetEncoding(miEStr* value, int32_t encoding);
int32_t miEStrGuessEncoding(const miEStr* value);
int32_t miEStrEncodingToHost(int32_t encoding);
int32_t miEStrHostToEncoding(int32_t hostEncoding);

// An owning handle of one value.
struct miEStrHolder {
    miEStr* value = nullptr;

    miEStrHolder() = default;
    miEStrHolder(const miEStrHolder&) = delete;
    miEStrHolder& operator=(const miEStrHolder&) = delete;
    ~miEStrHolder() { miEStrDestroy(&value); }
};
void miEStrHolderAssign(miEStrHolder& holder, const char* hostString);
void miEStrHolderAppend(miEStrHolder& holder, const miEStrHolder& other);
void miEStrHolderAppendString(miEStrHolder& holder, const char* hostString);
