// The plug-in's resource file and the resource-context guards.
#include "CResContext.h"

#include "HostAccess.h"
#include "PluginMain.h"

namespace {

constexpr uint16_t kNotOpened = 0xFFFF;
uint16_t gPluginResourceMap = kNotOpened;

int16_t CurResFile() {
    return HostEntry<TarvMacRes::CurResFileProc>(gMacintoshHFT, TarvMacRes::kCurResFile)();
}
void UseResFile(int16_t file) {
    HostEntry<TarvMacRes::UseResFileProc>(gMacintoshHFT, TarvMacRes::kUseResFile)(file);
}

TarvPluginRef PluginRef() {
    return HostEntry<TarvViewRes::GetPluginRefProc>(gTarvViewQuenbryHFT,
                                                    TarvViewRes::kGetPluginRef)();
}

} // namespace

int16_t GetPluginResourceMap() {
    if (gPluginResourceMap == kNotOpened && gPluginBundle) {
        auto open = HostEntry<TarvMacRes::BundleOpenResourceMapProc>(
            gMacintoshHFT, TarvMacRes::kBundleOpenResourceMap);
        gPluginResourceMap = static_cast<uint16_t>(open(gPluginBundle));
    }
    return static_cast<int16_t>(gPluginResourceMap);
}

StTarvResourceContext::StTarvResourceContext() : StTarvResourceContext(GetPluginResourceMap()) {}

StTarvResourceContext::StTarvResourceContext(int16_t file)
    : savedFile_(CurResFile()), ownFile_(file) {
    if (ownFile_ != 0) UseResFile(ownFile_);
}

StTarvResourceContext::~StTarvResourceContext() {
    UseResFile(savedFile_);
}

StRtkResourceContext::StRtkResourceContext(const int16_t* file) : file_(file) {
    inner_ = file ? std::make_unique<StTarvResourceContext>(*file)
                  : std::make_unique<StTarvResourceContext>();
    TarvPluginRef ref = PluginRef();
    HostEntry<TarvViewRes::GetResContextProc>(gTarvViewQuenbryHFT,
                                              TarvViewRes::kGetResContext)(ref, &savedContext_);
    if (!file) {
        ownFile_ = CurResFile();
        file_ = &ownFile_;
    }
    HostEntry<TarvViewRes::SetResContextProc>(gTarvViewQuenbryHFT,
                                              TarvViewRes::kSetResContext)(ref, file_);
}

StRtkResourceContext::~StRtkResourceContext() {
    HostEntry<TarvViewRes::SetResContextProc>(gTarvViewQuenbryHFT, TarvViewRes::kSetResContext)(
        PluginRef(), savedContext_);
    inner_.reset();
}

void ForgetPluginResourceMap() {
    gPluginResourceMap = kNotOpened;
}
