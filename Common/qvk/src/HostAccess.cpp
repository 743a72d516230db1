/*
 * Defines the extension ID and the host function tables shared by the wrappers, and raises host
 * errors through the core table.
 */
#include "HostAccess.h"

#include <cstdlib>

TarvExtensionID gExtensionID = 0;
HostTable gCoreHFT, gTarvSupportHFT;
HostTable gQelHFT, gPDModelHFT, gPDFEditWriteHFT, gPDFEditReadHFT, gPDSysFontHFT,
    gPagePDEContentHFT, gTarvViewHFT, gPDSWriteHFT, gPDSReadHFT, gMacintoshHFT, gHxExtraHFT,
    gTarvViewQuenbryHFT;
HostTable gCoreToolHFT, gTarvViewUserInterfaceHFT, gWebLinkHFT, gFeatHFT, gSendMailHFT,
    gInetAxesHFT, gXFAHFT;
HostTable gTelvorHFT, gTelvorPrivHFT, gFormsHFT, gTarvTextServicesHFT, gUpdaterHFT, gKsHFT,
    gPDFPrintHFT, gRizOreHFT, gPrivRizOreHFT;

void HostRaise(uint32_t code) {
    // gCoreHFT must be filled in before this call, as the raise itself is one of its entries.
    HostEntry<TarvCore::RaiseProc>(gCoreHFT, TarvCore::kRaise)(code);
    std::abort(); // the host's raise does not return
}
