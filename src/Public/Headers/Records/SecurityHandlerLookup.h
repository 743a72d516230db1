// Finding a registered security handler record: by its name under a naming key, the next one
// of the list, the ones that offer directories, and the record chosen for an operation (the
// caller's or the stored preference, the only capable one, or the user's pick).
#pragma once
#include <TarvSecurityHandler.h>

#include <cstdint>
#include <vector>

// The alias key of a naming key ("TelvorHandlerName" -> "TelvorHandlerAlias", "RizOreHandlerName"
// -> "RizOreHandlerAlias"); null for any other key.
const char* SecurityHandlerAliasKey(const char* key);

// The most recently registered record whose name under key (or its alias key) is atom; null
// when none.  Name queries are asked with a null engine; records without one never match.
TarvSecurityHandlerRec* FindSecurityHandler(TarvAtom atom, const char* key);
// The record after record; the head of the list for null.
TarvSecurityHandlerRec* NextSecurityHandler(const TarvSecurityHandlerRec* record);
// Appends every record offering directories, in list order.
void ListDirectoryHandlers(std::vector<TarvSecurityHandlerRec*>& out);
// Whether the record supports the named operation (its boolean property, null engine, default
// false); false for a record without the boolean query.
bool SecurityHandlerSupports(const TarvSecurityHandlerRec* record, const char* operation);
// The record's name under key with a null engine; 0xFFFF when it has no name query.
TarvAtom SecurityHandlerName(const TarvSecurityHandlerRec* record, const char* key);
