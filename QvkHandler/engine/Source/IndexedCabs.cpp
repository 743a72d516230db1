/*
 * Searches and compacts index-keyed cabinets by walking up from a start index to the first missing
 * key, so entries beyond a gap are not reached.
 */
#include "IndexedCabs.h"

#include <string>

namespace QvkHandler {

int32_t FindNextMatch(const CHxCab& list, const EntryPredicate& accept, int32_t start) {
    for (int32_t i = start;; ++i) {
        if (!list.HasKey(i)) return i;
        CHxCab entry = list.GetCab(i);
        const bool ok = !entry.IsEmpty() && accept(entry);
        if (ok) return i;
    }
}

int32_t RemoveMatching(CHxCab& list, const EntryPredicate& accept, int32_t start) {
    int32_t removed = 0;
    for (int32_t i = start; list.HasKey(i); ++i) {
        const std::string key = std::to_string(i);
        CHxCab entry;
        list.DetachCab(key.c_str(), entry);
        if (!entry.IsEmpty() && accept(entry)) {
            ++removed;
            continue; // entry goes with its wrapper
        }
        // Kept entries move down by the number removed so far: after one removal, "3" becomes "2".
        const std::string to = std::to_string(i - removed);
        list.PutCab(to.c_str(), entry.Handover());
    }
    return removed;
}

} // namespace QvkHandler
