// Installation of the user interface's entries in the host's tables, when a host is built.
#pragma once
#include "core/Host.h"

namespace tarv::host::ui::detail {

void InstallViewerEntries(Host& h);
void InstallAlertEntries(Host& h);
void InstallFileDialogEntries(Host& h);

// Sets entry n of a table to Fn unless another area of the host has set it already (the
// entry still holds the table's stub for entries nobody provides).
bool IsFree(Table& t, unsigned n);
template <auto Fn> void DefineIfFree(Host& h, std::string_view table, unsigned n) {
    if (Table* t = h.Find(table); t && IsFree(*t, n)) t->SetFallback<Fn>(n);
}

} // namespace tarv::host::ui::detail
