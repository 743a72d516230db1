#include "RtkItem.h"

#include "HostProc.h"

namespace S = TarvRtkItemSuite;

namespace {} // namespace

BaseRtkItem::BaseRtkItem(TarvRtkItem item, void* dialog) : item_(item), dialog_(dialog) {
    if (item_) InstallProcs();
}

BaseRtkItem::~BaseRtkItem() {
    if (!item_ || !GetRtkItemSuite()) return;
    TarvRtkItem item = item_;
    item_ = nullptr;
    RtkItemSuiteEntry<S::SetUserDataProc>(S::kSetUserData)(item, nullptr);
    RtkItemSuiteEntry<S::SetDrawProcProc>(S::kSetDrawProc)(item, nullptr);
    RtkItemSuiteEntry<S::SetTrackProcProc>(S::kSetTrackProc)(item, nullptr);
    RtkItemSuiteEntry<S::SetNotifyProcProc>(S::kSetNotifyProc)(item, nullptr);
    RtkItemSuiteEntry<S::SetDestroyProcProc>(S::kSetDestroyProc)(item, nullptr);
    RtkItemSuiteEntry<S::DisposeProc>(S::kDispose)(item);
}

void BaseRtkItem::InstallProcs() {
    RtkItemSuiteEntry<S::SetUserDataProc>(S::kSetUserData)(item_, this);
    RtkItemSuiteEntry<S::SetDrawProcProc>(S::kSetDrawProc)(item_, &DrawProc);
    RtkItemSuiteEntry<S::SetTrackProcProc>(S::kSetTrackProc)(item_, &TrackProc);
    RtkItemSuiteEntry<S::SetNotifyProcProc>(S::kSetNotifyProc)(item_, &NotifyProc);
    RtkItemSuiteEntry<S::SetDestroyProcProc>(S::kSetDestroyProc)(item_, &DestroyProc);
}

void BaseRtkItem::DefaultDraw(TarvRtkDrawer drawer) {
    RtkItemSuiteEntry<S::DefaultDrawProc>(S::kDefaultDraw)(item_, drawer);
}

bool BaseRtkItem::Track(TarvRtkTracker tracker) {
    return RtkItemSuiteEntry<S::DefaultTrackProc>(S::kDefaultTrack)(item_, tracker) != 0;
}

void BaseRtkItem::Notify(TarvRtkNotifier notifier) {
    DefaultNotify(notifier);
}

void BaseRtkItem::DefaultNotify(TarvRtkNotifier notifier) {
    RtkItemSuiteEntry<S::DefaultNotifyProc>(S::kDefaultNotify)(item_, notifier);
}

TarvRtkItem BaseRtkItem::Create(TarvRtkDialog dialog, const char* typeName, const TarvRtkRect* rect,
                                int32_t itemID) {
    EnsureToolkitSuites();
    item_ = RtkItemSuiteEntry<S::CreateProc>(S::kCreate)(dialog, itemID, rect, typeName, &InitProc,
                                                         this, 0);
    if (item_) InstallProcs();
    return item_;
}

BaseRtkItem* BaseRtkItem::ObjectOf(TarvRtkItem item) {
    if (!item || !GetRtkItemSuite()) return nullptr;
    return static_cast<BaseRtkItem*>(RtkItemSuiteEntry<S::GetUserDataProc>(S::kGetUserData)(item));
}

int32_t BaseRtkItem::InitProc(TarvRtkItem item) {
    return SwallowHostErrors([&]() -> int32_t {
        BaseRtkItem* self = ObjectOf(item);
        if (!self) return kRtkParamError;
        self->item_ = item;
        return self->Init();
    });
}

void BaseRtkItem::DrawProc(TarvRtkItem item, TarvRtkDrawer drawer) {
    SwallowHostErrors([&] {
        if (BaseRtkItem* self = ObjectOf(item)) self->Draw(drawer);
    });
}

TarvBool32 BaseRtkItem::TrackProc(TarvRtkItem item, TarvRtkTracker tracker) {
    return SwallowHostErrors([&]() -> TarvBool32 {
        BaseRtkItem* self = ObjectOf(item);
        return self && self->Track(tracker) ? 1 : 0;
    });
}

void BaseRtkItem::NotifyProc(TarvRtkItem item, TarvRtkNotifier notifier) {
    SwallowHostErrors([&] {
        if (BaseRtkItem* self = ObjectOf(item)) self->Notify(notifier);
    });
}

// The host is destroying the item: the object goes, and its destructor leaves the item alone.
void BaseRtkItem::DestroyProc(TarvRtkItem item) {
    SwallowHostErrors([&] {
        BaseRtkItem* self = ObjectOf(item);
        if (!self) return;
        RtkItemSuiteEntry<S::SetUserDataProc>(S::kSetUserData)(item, nullptr);
        self->item_ = nullptr;
        delete self;
    });
}

bool RtkNotifierIs(TarvRtkNotifier notifier, const char* type) {
    TarvSuite s = GetRtkNotifierSuite();
    return s && SuiteEntry<TarvRtkNotifierSuite::IsTypeProc>(s, TarvRtkNotifierSuite::kIsType)(
                    notifier, type) != 0;
}
