// What the export's states share: its message ids, failures and alerts.
#pragma once
#include "CHxText.h"
#include "Errors.h"
#include "StringTable.h"

#include <cstdint>

namespace dataexport {

constexpr const char* kSource = "CDataExport";

inline uint16_t Id(const char* name) {
    return static_cast<uint16_t>(StringTableNumber(name));
}
[[noreturn]] inline void Fail(const char* id, int line) {
    throw general_error(Id(id), kSource, line);
}
// An OK alert, and a Yes/No question answered Yes.
void ShowOK(const CHxText& message);
bool AskYesNo(const CHxText& message);

} // namespace dataexport
