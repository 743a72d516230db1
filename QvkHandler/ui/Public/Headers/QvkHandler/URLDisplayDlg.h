// A web address shown in a read-only, two-line field when it cannot be opened in a browser,
// so that the user can copy it; OK closes the dialog.
#pragma once
#include <string>

namespace QvkHandler {

// Runs the dialog, without a parent window, until the user presses OK.
void RunRtkURLDisplayDialog(const std::string& address);

} // namespace QvkHandler
