// Numbered cabinet lists (entries under "0", "1", ... without gaps): finding and removing
// entries with a matcher of entry n.
#pragma once
#include "CHxCab.h"

#include <HxUtil/Functional.h>

#include <cstdint>

namespace QvkHandler {

using EntryMatcher = HxUtil::virtual_binary_function<const CHxCab&, long, bool>;

// The first index from start whose entry the matcher accepts; the first missing index when
// none does.
int32_t QvkHandlerUtils_FindNextMatch(const CHxCab& list, const EntryMatcher& accept,
                                      int32_t start);
// Removes the accepted entries from start on, renaming each kept one down by the number
// removed before it, so that the indices stay without gaps; the number removed.
int32_t QvkHandlerUtils_RemoveMatching(CHxCab& list, const EntryMatcher& accept, int32_t start);

} // namespace QvkHandler
