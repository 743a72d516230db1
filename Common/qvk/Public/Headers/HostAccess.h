// The host access state: the extension identifier and every host table the plug-in holds,
// with the versions granted.  Plain process-wide globals, set at start-up, never released.
#pragma once
#include <TarvBase.h>
#include <TarvCoreHFT.h>
#include <TarvSupportHFT.h>

extern TarvExtensionID gExtensionID;

// A held table and the version the host granted for it.
struct HostTable {
    TarvHFT hft = nullptr;
    uint32_t version = 0;
};

extern HostTable gCoreHFT;
extern HostTable gTarvSupportHFT;
extern HostTable gQelHFT, gPDModelHFT, gPDFEditWriteHFT, gPDFEditReadHFT, gPDSysFontHFT,
    gPagePDEContentHFT, gTarvViewHFT, gPDSWriteHFT, gPDSReadHFT, gMacintoshHFT, gHxExtraHFT,
    gTarvViewQuenbryHFT;
extern HostTable gCoreToolHFT, gTarvViewUserInterfaceHFT, gWebLinkHFT, gFeatHFT, gSendMailHFT,
    gInetAxesHFT, gXFAHFT;
extern HostTable gTelvorHFT, gTelvorPrivHFT, gFormsHFT, gTarvTextServicesHFT, gUpdaterHFT, gKsHFT,
    gPDFPrintHFT, gRizOreHFT, gPrivRizOreHFT;

// Entry n of a held table as a procedure of type F.
template <class F> inline F HostEntry(const HostTable& t, unsigned n) {
    return TarvEntry<F>(t.hft, n);
}

// Short forms of the Core and support entries every layer uses.
inline TarvAtom HostAtom(const char* name) {
    return HostEntry<TarvCore::AtomFromStringProc>(gCoreHFT, TarvCore::kAtomFromString)(name);
}
inline TarvCallback HostCallback(TarvProc proc) {
    return HostEntry<TarvCore::AllocateCallbackProc>(gCoreHFT, TarvCore::kAllocateCallback)(
        gExtensionID, proc);
}
inline void HostDestroyCallback(TarvCallback cb) {
    HostEntry<TarvCore::DestroyCallbackProc>(gCoreHFT, TarvCore::kDestroyCallback)(cb);
}
inline TarvHFT HostGetTable(TarvAtom atom, uint32_t version) {
    return HostEntry<TarvCore::GetHFTProc>(gCoreHFT, TarvCore::kGetHFT)(atom, version);
}
[[noreturn]] void HostRaise(uint32_t code);
