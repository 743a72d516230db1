// The scripted user's dump of a dialog: its records appended to a file, one per line.
#pragma once
#include "ui/suites/Model.h"

#include <string>

namespace tarv::host::ui {

// Appends the dialog's records to the file (see GRAMMAR.md, "Dumps"); false when the file
// cannot be written.
bool DumpDialog(Dialog& d, const std::string& path);
// A field of a record: CR, LF, tab and backslash written as \r, \n, \t and \\.
std::string DumpField(const std::string& text);

} // namespace tarv::host::ui
