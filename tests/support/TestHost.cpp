#include "TestHost.h"

#include "HostAccess.h"

#include <utility>

namespace tarv::testing {
namespace {

std::pair<const char*, HostTable*> kGlobals[] = {
    {"Core", &gCoreHFT},
    {"TarvSupport", &gTarvSupportHFT},
    {"Qel", &gQelHFT},
    {"PDModel", &gPDModelHFT},
    {"PDFEditWrite", &gPDFEditWriteHFT},
    {"PDFEditRead", &gPDFEditReadHFT},
    {"PDSysFont", &gPDSysFontHFT},
    {"PagePDEContent", &gPagePDEContentHFT},
    {"TarvView", &gTarvViewHFT},
    {"PDSWrite", &gPDSWriteHFT},
    {"PDSRead", &gPDSReadHFT},
    {"Macintosh", &gMacintoshHFT},
    {"HxExtra", &gHxExtraHFT},
    {"TarvViewQuenbry", &gTarvViewQuenbryHFT},
    {"CoreTool", &gCoreToolHFT},
    {"TarvViewUserInterface", &gTarvViewUserInterfaceHFT},
    {"WebLink", &gWebLinkHFT},
    {"FeatHFT", &gFeatHFT},
    {"SendMail", &gSendMailHFT},
    {"InetAxes", &gInetAxesHFT},
    {"XFA", &gXFAHFT},
    {"TelvorHFT", &gTelvorHFT},
    {"TelvorPrivHFT", &gTelvorPrivHFT},
    {"Forms", &gFormsHFT},
    {"TarvTextServices", &gTarvTextServicesHFT},
    {"Updater", &gUpdaterHFT},
    {"KsHFT", &gKsHFT},
    {"PDFPrintHFT", &gPDFPrintHFT},
};

} // namespace

void ClearHostGlobals() {
    for (auto& [name, global] : kGlobals)
        *global = HostTable{};
    gRizOreHFT = HostTable{};
    gPrivRizOreHFT = HostTable{};
    gExtensionID = 0;
}

tarv::host::Host& BootHost(tarv::host::HostConfig cfg) {
    cfg.recordCalls = true;
    auto& host = tarv::host::Host::Reset(std::move(cfg));
    ClearHostGlobals();
    gExtensionID = 0x51564B31;
    for (auto& [name, global] : kGlobals)
        if (auto* t = host.Find(name)) *global = HostTable{t->Hft(), t->Version()};
    return host;
}

} // namespace tarv::testing
