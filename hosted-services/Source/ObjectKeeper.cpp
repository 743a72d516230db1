#include "AggHost.h"
#include "CaughtFailure.h"
#include "CObjectKeeper.h"

#include <TarvPrefsHFT.h>

namespace CAgg {

namespace {

CObjectKeeper* gKeeper = nullptr;

constexpr uint32_t kDocClosing = 59;
constexpr uint32_t kDocClosingToo = 56;
constexpr uint32_t kIdlePeriod = 60;

extern "C" void KeeperDocClosing(void* doc, void* client) {
    try {
        static_cast<CObjectKeeper*>(client)->OnDocumentClosing(static_cast<TarvPDDoc>(doc));
    } catch (...) {
        // Nothing may unwind into the host's notification loop.
        LogCaughtFailure("ObjectKeeper", __LINE__, "forgetting the closing document's objects");
    }
}

extern "C" void KeeperIdle(void* client) {
    try {
        static_cast<CObjectKeeper*>(client)->OnIdle();
    } catch (...) {
        LogCaughtFailure("ObjectKeeper", __LINE__, "the idle task");
    }
}

bool IsNull(TarvQelObj o) {
    return host::Kind(o) == 0;
}

// While the objects of a closing document move, its file carries the mode bit 0x1000; the
// file's own bits come back afterwards.  A document without a file, or one whose file cannot
// be marked, is walked all the same.
class ClosingFileMark {
public:
    explicit ClosingFileMark(TarvPDDoc doc) {
        try {
            file_ = host::Call<TarvPDModel::GetFileProc>(gPDModelHFT, TarvPDModel::kGetFile, doc);
            if (file_) before_ = SetMode(file_, kClosingMode);
        } catch (const asraise_error&) {
            file_ = nullptr;
        }
    }
    ~ClosingFileMark() {
        if (!file_) return;
        try {
            SetMode(file_, before_);
        } catch (const asraise_error&) {
            LogCaughtFailure("ObjectKeeper", __LINE__, "giving the closing file its mode back");
        }
    }
    ClosingFileMark(const ClosingFileMark&) = delete;
    ClosingFileMark& operator=(const ClosingFileMark&) = delete;

private:
    static constexpr uint16_t kClosingMode = 0x1000;
    static uint16_t SetMode(TarvFile file, uint16_t bits) {
        return host::Call<TarvFiles::SetModeProc>(gTarvSupportHFT, TarvFiles::kSetMode, file, bits,
                                                  kClosingMode);
    }
    TarvFile file_ = nullptr;
    uint16_t before_ = 0;
};

} // namespace

CKeptObjectRef::CKeptObjectRef(const CKeptObjectRef& other) : node_(other.node_) {
    if (node_) ++node_->count;
}

CKeptObjectRef::CKeptObjectRef(TarvQelObj object) : node_(CObjectKeeper::Get().Acquire(object)) {
    ++node_->count;
}

CKeptObjectRef& CKeptObjectRef::operator=(const CKeptObjectRef& other) {
    if (other.node_ == node_) return *this;
    KeptObjectNode* keep = other.node_;
    if (keep) ++keep->count;
    DropNode();
    node_ = keep;
    return *this;
}

CKeptObjectRef& CKeptObjectRef::operator=(TarvQelObj object) {
    DropNode();
    node_ = CObjectKeeper::Get().Acquire(object);
    ++node_->count;
    return *this;
}

TarvQelObj CKeptObjectRef::GetObject() const {
    return node_ ? node_->object : host::NullObject();
}

void CKeptObjectRef::DropNode() {
    KeptObjectNode* node = node_;
    node_ = nullptr;
    if (!node || --node->count > 0) return;
    TarvQelObj object = node->object;
    delete node;
    CObjectKeeper::Get().Release(object);
}

CObjectKeeper* CObjectKeeper::Current() {
    return gKeeper;
}

CObjectKeeper& CObjectKeeper::Get() {
    if (!gKeeper) gKeeper = new CObjectKeeper();
    return *gKeeper;
}

CObjectKeeper::CObjectKeeper() {
    using R = TarvNotify::RegisterProc;
    closing59_ = HostCallback(reinterpret_cast<TarvProc>(&KeeperDocClosing));
    closing56_ = HostCallback(reinterpret_cast<TarvProc>(&KeeperDocClosing));
    idle_ = HostCallback(reinterpret_cast<TarvProc>(&KeeperIdle));
    host::Call<R>(gTarvViewHFT, TarvNotify::kRegister, kDocClosing, gExtensionID, closing59_,
                  static_cast<void*>(this));
    host::Call<R>(gTarvViewHFT, TarvNotify::kRegister, kDocClosingToo, gExtensionID, closing56_,
                  static_cast<void*>(this));
    host::Call<TarvIdle::RegisterProc>(gTarvViewHFT, TarvIdle::kRegister, idle_, static_cast<void*>(this),
                                       kIdlePeriod);
}

CObjectKeeper::~CObjectKeeper() {
    using U = TarvNotify::UnregisterProc;
    try {
        host::Call<U>(gTarvViewHFT, TarvNotify::kUnregister, kDocClosing, closing59_, static_cast<void*>(this));
        host::Call<U>(gTarvViewHFT, TarvNotify::kUnregister, kDocClosingToo, closing56_,
                      static_cast<void*>(this));
        host::Call<TarvIdle::UnregisterProc>(gTarvViewHFT, TarvIdle::kUnregister, idle_,
                                             static_cast<void*>(this));
        if (scratch_) host::Call<TarvQel::CloseDocProc>(gQelHFT, TarvQel::kCloseDoc, scratch_);
    } catch (...) {
        LogCaughtFailure("ObjectKeeper", __LINE__, "unregistering the keeper");
    }
    HostDestroyCallback(closing59_);
    HostDestroyCallback(closing56_);
    HostDestroyCallback(idle_);
    if (gKeeper == this) gKeeper = nullptr;
}

TarvQelObj CObjectKeeper::CopyIntoScratch(TarvQelObj object) {
    ++copies_;
    if (!scratch_) scratch_ = host::Call<TarvQel::NewDocProc>(gQelHFT, TarvQel::kNewDoc, uint32_t{0});
    if (host::DocOf(object) == scratch_) return object;
    return host::CopyInto(object, scratch_);
}

KeptObjectNode* CObjectKeeper::Acquire(TarvQelObj object) {
    auto found = map_.find(object);
    if (found != map_.end() && found->second) return found->second;
    if (found == map_.end()) found = map_.emplace(object, nullptr).first;
    if (!IsNull(object)) {
        TarvPDDoc pd = nullptr;
        try {
            pd = host::PDDocOf(host::DocOf(object));
        } catch (const asraise_error&) {
            pd = nullptr; // counts as no PD document
        }
        if (!pd) {
            map_.erase(found);
            try {
                object = CopyIntoScratch(object);
            } catch (...) {
                if (map_.empty()) delete this;
                throw;
            }
            found = map_.emplace(object, nullptr).first;
        }
    }
    auto* node = new KeptObjectNode{object, 0};
    found->second = node;
    return node;
}

void CObjectKeeper::Release(TarvQelObj object) {
    map_.erase(object);
    if (!IsNull(object) && scratch_ && host::DocOf(object) == scratch_) {
        host::Call<TarvQel::DestroyProc>(gQelHFT, TarvQel::kDestroy, object);
        --copies_;
    }
    if (map_.empty()) delete this;
}

void CObjectKeeper::OnDocumentClosing(TarvPDDoc doc) {
    const ClosingFileMark mark(doc);
    bool restart = true;
    while (restart) {
        restart = false;
        for (auto it = map_.begin(); it != map_.end(); ++it) {
            try {
                TarvQelObj o = it->first;
                KeptObjectNode* node = it->second;
                if (!node || IsNull(o)) continue;
                TarvQelDoc d = host::DocOf(o);
                if (!d || d == scratch_ || host::PDDocOf(d) != doc) continue;
                TarvQelObj copy = CopyIntoScratch(o);
                node->object = copy;
                map_.erase(it);
                map_[copy] = node;
                restart = true;
                break;
            } catch (const asraise_error&) {
                // This object stays as it was; the walk goes on.
            }
        }
    }
}

void CObjectKeeper::OnIdle() {
    if (scratch_ && copies_ == 0) {
        TarvQelDoc d = scratch_;
        scratch_ = nullptr;
        host::Call<TarvQel::CloseDocProc>(gQelHFT, TarvQel::kCloseDoc, d);
    }
}

} // namespace CAgg
