/*
 * Lets objects with the same name tell each other about changes and share a use counter, both kept
 * by the host. A link object registers the observer when it is made and removes it when destroyed;
 * the owner makes it at the first Announce or Acquire if Attach was not called. Notices come back
 * through the static callback to the owner's OnChanged.
 */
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

// The host keeps this pointer as client data, so the link must stay at one address until its
// destructor removes it. The name is copied once, so removal uses the same name even if MakeName
// would answer differently by then.
CDataSyncLink::CDataSyncLink(CDataSync& owner, uint16_t key)
    : owner_(owner), name_(NameText(owner)), key_(key) {
    HX_HOST_CALL(kSource,
                 View<TarvSigHost::AddObserverProc>(TarvSigHost::kAddObserver)(
                     HostAtom("CDataSync"), name_.c_str(), key_, &CDataSync_ChangeCallback, this));
}

CDataSyncLink::~CDataSyncLink() {
    // Host errors are dropped here, since a destructor must not throw.
    WithHostFrame(
        [&] {
            View<TarvSigHost::RemoveObserverProc>(TarvSigHost::kRemoveObserver)(
                HostAtom("CDataSync"), name_.c_str(), key_, &CDataSync_ChangeCallback, this);
            if (counter_)
                Tool<TarvSigHost::ReleaseCounterProc>(TarvSigHost::kReleaseCounter)(counter_);
        },
        [](uint32_t) {});
}

void CDataSync_ChangeCallback(TarvText text, uint16_t flag, void* client) {
    auto* link = static_cast<CDataSyncLink*>(client);
    // The host calls this, so no C++ exception may pass through it.
    try {
        link->owner_.OnChanged(CHxText(text), flag != 0);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "passing on a change notice");
    }
}

int32_t CDataSyncLink::Lock() {
    if (!counter_) {
        // The counter is opened at the first lock and kept for the link's lifetime; a name of
        // "Foo" opens "CDataSync_Foo".
        const std::string lock = "CDataSync_" + name_;
        counter_ = HX_HOST_CALL(
            kSource, Tool<TarvSigHost::OpenCounterProc>(TarvSigHost::kOpenCounter)(lock.c_str()));
        if (!counter_) return 0;
    }
    return HX_HOST_CALL(kSource,
                        Tool<TarvSigHost::AcquireUseProc>(TarvSigHost::kAcquireUse)(counter_));
}

void CDataSyncLink::Broadcast(TarvText text, uint16_t flag) {
    HX_HOST_CALL(kSource, View<TarvSigHost::AnnounceProc>(TarvSigHost::kAnnounce)(
                              HostAtom("CDataSync"), name_.c_str(), text, flag));
}

CDataSync::~CDataSync() = default;

void CDataSync::Attach(uint16_t key) {
    key_ = key;
    // The new link registers before the assignment destroys an old one.
    channel_ = std::make_unique<CDataSyncLink>(*this, key);
}

void CDataSync::Announce(const CHxText& text, bool flag) {
    if (!channel_) Attach(key_);
    channel_->Broadcast(text.Text(), flag ? 1 : 0);
}

bool CDataSync::Acquire() {
    if (!channel_) Attach(key_);
    return channel_->Lock() != 0;
}

int32_t CDataSync::Release() {
    // Without an earlier Acquire there is no counter, and none is opened just to answer.
    if (!channel_ || !channel_->Counter()) return 0;
    return HX_HOST_CALL(
        kSource, Tool<TarvSigHost::ReleaseUseProc>(TarvSigHost::kReleaseUse)(channel_->Counter()));
}

int32_t CDataSync::UseCount() {
    if (!channel_ || !channel_->Counter()) return 0;
    return HX_HOST_CALL(kSource, Tool<TarvSigHost::CounterCountProc>(TarvSigHost::kCounterCount)(
                                     channel_->Counter()));
}
