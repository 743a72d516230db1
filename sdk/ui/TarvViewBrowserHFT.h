// Opening a local file in the user's web browser ("TarvViewUserInterface" entry 364).
#pragma once
#include "TarvBase.h"
#include "TarvFileHFT.h"

namespace TarvViewBrowser {
enum Entry : unsigned {
    kOpenInBrowser = 364, // (fs or null, path) -> 0 when handed to the browser
};
using OpenInBrowserProc = int32_t (*)(TarvFileSys fs, TarvPath path);
} // namespace TarvViewBrowser
