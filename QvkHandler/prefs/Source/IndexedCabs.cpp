/*
 * Searches and compacts lists kept as cabs with the keys 0, 1, 2 and so on, where the first absent
 * number marks the end.
 */
#include "QvkHandler/IndexedCabs.h"

#include <string>

namespace QvkHandler {

int32_t QvkHandlerUtils_FindNextMatch(const CHxCab& list, const EntryMatcher& accept,
                                      int32_t start) {
    int32_t i = start;
    while (list.HasKey(i) && !accept(list, i))
        ++i;
    // Without a match this is the first free index, so callers test HasKey on it or append there.
    return i;
}

int32_t QvkHandlerUtils_RemoveMatching(CHxCab& list, const EntryMatcher& accept, int32_t start) {
    int32_t removed = 0;
    for (int32_t i = start; list.HasKey(i); ++i) {
        const std::string key = std::to_string(i);
        if (accept(list, i)) {
            list.RemoveKey(key.c_str());
            ++removed;
        } else if (removed) {
            // Survivors move down to close the gaps: removing 1 from 0, 1, 2, 3 renames 2 to 1 and
            // 3 to 2.
            list.RenameKey(key.c_str(), std::to_string(i - removed).c_str());
        }
    }
    return removed;
}

} // namespace QvkHandler
