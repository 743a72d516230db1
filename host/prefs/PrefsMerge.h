// Three-way merge of a cabinet that this process changed with the cabinet another process
// wrote to the section file meanwhile, so that concurrent writers of one profile keep each
// other's changes.
#pragma once
#include "cab/Cabinets.h"

namespace tarv::host::prefs {

// The merge of ours into theirs, given the base both started from (null: the cabinet was not
// there).  A new cabinet, or null when ours removed the cabinet.  Keys that ours left as in
// base keep theirs' values; keys ours set or removed win; sub-cabinets merge the same way;
// numbered lists ("0", "1", ... without gaps) keep theirs' items less those ours removed and
// gain those ours added, renumbered.
cab::Cab* Merge(const cab::Cab* base, const cab::Cab* ours, const cab::Cab* theirs);

} // namespace tarv::host::prefs
