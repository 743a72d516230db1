// The scripted user's dump of one item into a file, so that a test reads what a dialog shows
// without parsing pictures: a list's rows one per line ("LEVEL<TAB>TEXT", level 0 at the top
// of a hierarchy list, in the order shown), else the item's text.
#pragma once
#include "ui/suites/Model.h"

#include <string>

namespace tarv::host::ui {

// What the dump of the item holds.
std::string DumpText(const Item& item);
// Writes it into path (through a temporary file and a rename); answers "" or why it failed.
std::string DumpItem(const Item& item, const std::string& path);

} // namespace tarv::host::ui
