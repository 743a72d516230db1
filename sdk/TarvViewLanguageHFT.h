// The viewer's user-interface language ("TarvView" entry 8).
#pragma once
#include "TarvBase.h"

namespace TarvViewLanguage {
enum Entry : unsigned {
    kGetLanguageCode = 8, // (zeroed 16-byte buffer): the language code, zero-terminated
};
constexpr unsigned kLanguageCodeSize = 16;
using GetLanguageCodeProc = void (*)(char* code);
} // namespace TarvViewLanguage
