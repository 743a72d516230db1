// Building a section's back-end members from a table: each row names a member and where it
// lives, as a path of nodes ending in the value's own key or element.  Nodes of the same name
// made by several rows are one node (the back ends' addChild merges them), so a table lists
// every member with its whole place.
#pragma once
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/XMLSettings.h"

#include <initializer_list>
#include <string>

namespace settings {

// A host-preferences row.  The path's components are sub-cabinets; one beginning with "@" is
// the preference of section "Security" of that name.
struct CabRow {
    const char* member;
    const char* path;
};
// A settings-file row: the path's components are plain grouping elements, the last is the
// value's element; item names the elements of a list's items.
struct XMLRow {
    const char* member;
    const char* path;
    const char* item = "";
};

// Adds the value made for member under its path to node; null value: the node (or anchor)
// path is still built.  The value itself is answered.
CabKey* AddCabValue(CabSetting& node, const std::string& path, CabKey* value);
void BuildCabMembers(IContainerSetting& self, CabSetting& node, std::initializer_list<CabRow> rows);
// The "ImportAction" marker first when marked, then the rows in order.
void BuildXMLMembers(IContainerSetting& self, XMLTag& element, bool marked,
                     std::initializer_list<XMLRow> rows);

} // namespace settings
