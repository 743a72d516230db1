// The user's web browser as the stand-in has it ("TarvViewUserInterface" entry 364): nothing
// is launched; each file handed over is recorded in the run's event log and, with a browser
// folder, copied there.  Reset when a host is built.
#pragma once
#include <string>
#include <vector>

namespace tarv::host::ui {

// Each file opened in the browser is copied into folder (none: only recorded).
void SetBrowserFolder(std::string folder);
// The files handed to the browser, in order.
const std::vector<std::string>& BrowserOpened();

} // namespace tarv::host::ui
