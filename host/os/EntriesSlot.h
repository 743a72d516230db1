// Whether an entry of a published table has already been given a procedure by another area
// of the host (areas install in a fixed order; a later one may leave such an entry alone).
#pragma once
#include "core/Host.h"

namespace tarv::host::os {

inline bool EntryIsDefined(Host& h, std::string_view table, unsigned n) {
    Table* t = h.Find(table);
    if (!t || n == 0 || n >= t->Slots()) return false;
    static Table fresh("", 0, 0); // every slot holds its "not implemented" procedure
    return t->Hft()[n] != fresh.Hft()[n];
}

} // namespace tarv::host::os
