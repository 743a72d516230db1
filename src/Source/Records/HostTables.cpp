#include "HostTables.h"

#include <TarvCoreToolHFT.h>

namespace {

struct ImportRow {
    const char* name;
    uint32_t asked;
    uint32_t* versionOut;
    TarvHFT* tableOut;
    uint16_t optional;
};

const ImportRow kImportTable[] = {
    {"Core", 0x50000, &gCoreHFT.version, &gCoreHFT.hft, 0},
    {"Qel", 0x50000, &gQelHFT.version, &gQelHFT.hft, 0},
    {"PDModel", 0x50000, &gPDModelHFT.version, &gPDModelHFT.hft, 0},
    {"PDFEditWrite", 0x60000, &gPDFEditWriteHFT.version, &gPDFEditWriteHFT.hft, 0},
    {"PDFEditRead", 0x40000, &gPDFEditReadHFT.version, &gPDFEditReadHFT.hft, 0},
    {"PDSysFont", 0x40000, &gPDSysFontHFT.version, &gPDSysFontHFT.hft, 0},
    {"PagePDEContent", 0x40000, &gPagePDEContentHFT.version, &gPagePDEContentHFT.hft, 0},
    {"TarvView", 0x90000, &gTarvViewHFT.version, &gTarvViewHFT.hft, 0},
    {"PDSWrite", 0x60000, &gPDSWriteHFT.version, &gPDSWriteHFT.hft, 0},
    {"PDSRead", 0x60000, &gPDSReadHFT.version, &gPDSReadHFT.hft, 0},
    {"Macintosh", 0x20002, &gMacintoshHFT.version, &gMacintoshHFT.hft, 0},
    {"HxExtra", 0x60000, &gHxExtraHFT.version, &gHxExtraHFT.hft, 0},
    {"TarvViewQuenbry", 0x50000, &gTarvViewQuenbryHFT.version, &gTarvViewQuenbryHFT.hft, 0},
};

uint32_t ReportedVersion(TarvHFT table) {
    return HostEntry<TarvSupport::HFTGetVersionProc>(gTarvSupportHFT,
                                                     TarvSupport::kHFTGetVersion)(table);
}

TarvHFT ViaCoreTool(const char* name, uint32_t version) {
    return HostEntry<TarvCoreTool::GetHFTProc>(gCoreToolHFT, TarvCoreTool::kGetHFT)(HostAtom(name),
                                                                                    version);
}

// Replaces a table held from the set-up step with one acquired through CoreTool.
bool Replace(HostTable& t, const char* name, uint32_t version) {
    t = HostTable{};
    t.hft = ViaCoreTool(name, version);
    if (!t.hft) return false;
    t.version = version;
    return true;
}

// Acquires a table through Core entry 10 unless it is already held.
bool AcquireOnce(HostTable& t, const char* name, uint32_t version) {
    if (!t.hft) t.hft = HostGetTable(HostAtom(name), version);
    return t.hft != nullptr;
}

} // namespace

bool AcquireHostTable(const char* name, uint32_t asked, uint32_t* version, TarvHFT* table) {
    TarvAtom atom = HostAtom(name);
    TarvHFT held = nullptr;
    if (gTarvSupportHFT.version > 0x5FFFF) {
        held = HostGetTable(atom, asked);
        if (held) {
            uint32_t answer = ReportedVersion(held);
            if (answer != kTarvUnknownVersion) {
                *table = held;
                *version = answer;
                return answer != 0;
            }
        }
    }
    for (uint32_t listed : kHostVersionList) {
        if (listed < asked) {
            if (held) {
                *table = held;
                *version = listed;
                return true;
            }
            break;
        }
        if (TarvHFT t = HostGetTable(atom, listed)) {
            *table = t;
            *version = listed;
            return true;
        }
    }
    *table = nullptr;
    *version = 0;
    return false;
}

bool AcquireImportTable() {
    for (const ImportRow& row : kImportTable) {
        if (!AcquireHostTable(row.name, row.asked, row.versionOut, row.tableOut) &&
            row.optional == 0)
            return false;
    }
    return true;
}

bool ImportHostTables() {
    // CoreTool, then CoreTool again through its own entry 210.
    gCoreToolHFT.hft = HostGetTable(HostAtom("CoreTool"), 0x80090001);
    if (!gCoreToolHFT.hft) return false;
    gCoreToolHFT.version = 0x80090001;
    gCoreToolHFT.hft = ViaCoreTool("CoreTool", 0x80090001);
    if (!gCoreToolHFT.hft) return false;

    if (!Replace(gPDModelHFT, "PDModel", 0x60000)) return false;

    gTarvViewUserInterfaceHFT = HostTable{};
    for (uint32_t v = 0x60000; v > 0x5FFFF; --v) {
        gTarvViewUserInterfaceHFT.hft = ViaCoreTool("TarvViewUserInterface", v);
        if (gTarvViewUserInterfaceHFT.hft) break;
    }
    if (!gTarvViewUserInterfaceHFT.hft) return false;
    gTarvViewUserInterfaceHFT.version = 0x60000;

    gWebLinkHFT.hft = HostGetTable(HostAtom("WebLink"), 2);
    gWebLinkHFT.version = 2;
    gFeatHFT.hft = HostGetTable(HostAtom("FeatHFT"), 1);
    if (HostEntry<TarvSupport::HFTIsValidProc>(gTarvSupportHFT,
                                               TarvSupport::kHFTIsValid)(gFeatHFT.hft) == 0)
        gFeatHFT.hft = nullptr;
    gSendMailHFT.hft = HostGetTable(HostAtom("SendMail"), 0x10000);
    gInetAxesHFT.hft = HostGetTable(HostAtom("InetAxes"), 0x90000);
    gXFAHFT.hft = HostGetTable(HostAtom("XFA"), 2);
    return true;
}

bool AcquireRizOreImportTables() {
    if (!Replace(gPDFEditReadHFT, "PDFEditRead", 0x50000)) return false;
    if (!Replace(gPDFEditWriteHFT, "PDFEditWrite", 0x50000)) return false;
    if (!Replace(gPagePDEContentHFT, "PagePDEContent", 0x40000)) return false;
    if (!Replace(gPDSysFontHFT, "PDSysFont", 0x40000)) return false;
    if (!AcquireOnce(gTelvorHFT, "TelvorHFT", 1)) return false;
    if (!AcquireOnce(gTelvorPrivHFT, "TelvorPrivHFT", 1)) return false;
    if (!AcquireOnce(gFormsHFT, "Forms", 0x10002)) return false;
    if (!AcquireOnce(gTarvTextServicesHFT, "TarvTextServices", 0x10000)) return false;
    AcquireOnce(gUpdaterHFT, "Updater", 0x70000);
    return AcquireOnce(gKsHFT, "KsHFT", 0x100);
}

bool AcquireRmxImportTables() {
    gPDFPrintHFT.version = 0x20000;
    gPDFPrintHFT.hft = HostGetTable(HostAtom("PDFPrintHFT"), 0x20000);
    if (!gPDFPrintHFT.hft) {
        gPDFPrintHFT.version = 0x10000;
        gPDFPrintHFT.hft = HostGetTable(HostAtom("PDFPrintHFT"), 0x10000);
    }
    return true;
}

bool AcquireQvkHandlerImportTables() {
    gRizOreHFT.hft = HostGetTable(HostAtom("RizOreHFT"), 1);
    return gRizOreHFT.hft != nullptr;
}
