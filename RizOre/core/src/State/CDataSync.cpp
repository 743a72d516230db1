#include "RizOre/State/CDataSync.h"

#include "CaughtFailure.h"
#include "HostAccess.h"
#include "HostFrame.h"

namespace {

const char* const kSource = "CDataSync";

std::string NameText(CDataSync& owner) {
    CHxText name = owner.MakeName();
    int32_t n = 0;
    const char* s = name.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    return std::string(s ? s : "", static_cast<size_t>(n));
}

template <class P> P View(unsigned n) {
    return HostEntry<P>(gTarvViewUserInterfaceHFT, n);
}
template <class P> P Tool(unsigned n) {
    return HostEntry<P>(gCoreToolHFT, n);
}

} // namespace

CDataSyncLink::CDataSyncLink(CDataSync& owner, uint16_t key)
    : owner_(owner), name_(NameText(owner)), key_(key) {
    HX_HOST_CALL(kSource, View<TarvSigHost::AddObserverProc>(TarvSigHost::kAddObserver)(
                              HostAtom("CDataSync"), name_.c_str(), key_, &Notified, this));
}

CDataSyncLink::~CDataSyncLink() {
    WithHostFrame(
        [&] {
            View<TarvSigHost::RemoveObserverProc>(TarvSigHost::kRemoveObserver)(
                HostAtom("CDataSync"), name_.c_str(), key_, &Notified, this);
            if (counter_)
                Tool<TarvSigHost::ReleaseCounterProc>(TarvSigHost::kReleaseCounter)(counter_);
        },
        [](uint32_t) {});
}

void CDataSyncLink::Notified(TarvText text, uint16_t flag, void* client) {
    auto* channel = static_cast<CDataSyncLink*>(client);
    try {
        channel->owner_.OnChanged(CHxText(text), flag != 0);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "passing on a change notice");
    }
}

CDataSync::~CDataSync() = default;

void CDataSync::Attach(uint16_t key) {
    key_ = key;
    channel_ = std::make_unique<CDataSyncLink>(*this, key);
}

void CDataSync::Announce(const CHxText& text, bool flag) {
    std::string name = channel_ ? channel_->Name() : NameText(*this);
    HX_HOST_CALL(kSource, View<TarvSigHost::AnnounceProc>(TarvSigHost::kAnnounce)(
                              HostAtom("CDataSync"), name.c_str(), text.Text(), flag ? 1 : 0));
}

bool CDataSync::Acquire() {
    if (!channel_) Attach(key_);
    std::string counter = "CDataSync_" + channel_->Name();
    TarvUseCounter& handle = channel_->Counter();
    TarvUseCounter fresh = HX_HOST_CALL(
        kSource, Tool<TarvSigHost::OpenCounterProc>(TarvSigHost::kOpenCounter)(counter.c_str()));
    if (!fresh) return false;
    if (handle)
        HX_HOST_CALL(kSource,
                     Tool<TarvSigHost::ReleaseCounterProc>(TarvSigHost::kReleaseCounter)(handle));
    handle = fresh;
    return HX_HOST_CALL(kSource,
                        Tool<TarvSigHost::AcquireUseProc>(TarvSigHost::kAcquireUse)(handle)) != 0;
}

int32_t CDataSync::Release() {
    if (!channel_ || !channel_->Counter()) return 0;
    return HX_HOST_CALL(
        kSource, Tool<TarvSigHost::ReleaseUseProc>(TarvSigHost::kReleaseUse)(channel_->Counter()));
}

int32_t CDataSync::UseCount() {
    if (!channel_ || !channel_->Counter()) return 0;
    return HX_HOST_CALL(kSource, Tool<TarvSigHost::CounterCountProc>(TarvSigHost::kCounterCount)(
                                     channel_->Counter()));
}
