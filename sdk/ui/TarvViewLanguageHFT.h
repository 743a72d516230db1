// The viewer's user-interface language ("TarvView" entry 8).
#pragma once
#include "TarvBase.h"

namespace TarvViewLanguage {
enum Entry : unsigned {
    kGetLanguageCode = 8, // (zeroed 16-byte buffer): the language code, zero-terminated
    kGetLanguageRecord = 519, // (record): the language of the record's kind into its text
};
constexpr unsigned kLanguageCodeSize = 16;
using GetLanguageCodeProc = void (*)(char* code);

// Entry 519's record: the caller sets size and kind; kind 3 asks for the interface language
// as a lower-case code such as "en-us", kind 2 for its language part alone ("en").  Other
// kinds leave the text empty.
struct LanguageRecord {
    uint32_t size; // sizeof(LanguageRecord), 40
    int16_t kind;
    char text[34]; // zero-terminated
};
static_assert(sizeof(LanguageRecord) == 40);
using GetLanguageRecordProc = void (*)(LanguageRecord* record);
} // namespace TarvViewLanguage
