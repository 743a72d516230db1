// Work the plug-in leaves for after an alert ("TarvView" entry 549) and the numbers of the
// viewer's main bundle information ("TarvView" entry 550).
#pragma once
#include "TarvBase.h"

namespace TarvViewAfterAlert {
enum Entry : unsigned {
    // (callback, data): the callback runs once with data right after the alert being shown
    // (or, when none is, the next one shown) has closed.
    kRunAfterAlert = 549,
    // (key, out number) -> 1 when the main bundle's information has a number under the key
    // ("PDFViewerVersion": the viewer runs on its own), 0 otherwise.
    kMainBundleNumber = 550,
};
using AfterAlertProc = void (*)(void* data);
using RunAfterAlertProc = void (*)(TarvCallback callback, void* data);
using MainBundleNumberProc = int32_t (*)(const char* key, int32_t* number);
} // namespace TarvViewAfterAlert
