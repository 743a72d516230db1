// Index-keyed cabinets ("0", "1", ... without gaps): finding and removing entries.
#pragma once
#include "CHxCab.h"

#include <cstdint>
#include <functional>

namespace QvkHandler {

using EntryPredicate = std::function<bool(const CHxCab& entry)>;
// The first index from start whose cabinet entry the predicate accepts; the first missing
// index when none does.
int32_t FindNextMatch(const CHxCab& list, const EntryPredicate& accept, int32_t start);
// Removes the accepted cabinet entries from start on, moving the kept ones down so that the
// indices stay without gaps; the number removed.
int32_t RemoveMatching(CHxCab& list, const EntryPredicate& accept, int32_t start);

} // namespace QvkHandler
