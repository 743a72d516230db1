#include "RtkDialog.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "HostProc.h"

#include <TarvCoreToolHFT.h>
#include <TarvSupportHFT.h>
#include <TarvTextHFT.h>

#include <chrono>
#include <cstring>

namespace D = TarvRtkDialogSuite;
namespace V = TarvUiView;

namespace {

template <class F> F ViewEntry(unsigned n) {
    return HostEntry<F>(gTarvViewHFT, n);
}

constexpr int32_t kBusyCursor = 1112;
constexpr int32_t kArrowCursor = 0;
constexpr int32_t kHelpAction = -15;
constexpr int32_t kHelpKey = 14;

// Host errors while the dialog closes or lets its window go are of no consequence.
template <class Body> void IgnoringHostErrors(Body&& body) {
    SwallowHostErrors(body);
}

} // namespace

void SetStandardCursor(int32_t number) {
    if (!gTarvViewHFT.hft) return;
    TarvUiCursor c = ViewEntry<V::GetStandardCursorProc>(V::kGetStandardCursor)(number);
    ViewEntry<V::SetCursorProc>(V::kSetCursor)(c);
}

bool IsRightToLeftUi() {
    if (!gTarvViewUserInterfaceHFT.hft && gCoreToolHFT.hft) {
        constexpr uint32_t kVersion = 0x60000;
        TarvHFT t = HostEntry<TarvCoreTool::GetHFTProc>(gCoreToolHFT, TarvCoreTool::kGetHFT)(
            HostAtom("TarvViewUserInterface"), kVersion);
        if (t) gTarvViewUserInterfaceHFT = HostTable{t, kVersion};
    }
    if (!gTarvViewUserInterfaceHFT.hft) {
        // Without the table: the right-to-left scripts of the script numbering.
        int32_t script = ViewEntry<TarvViewText::GetUIEncodingProc>(TarvViewText::kGetUIEncoding)();
        return script == 4 || script == 5;
    }
    return HostEntry<TarvUiUserInterface::RightToLeftProc>(
               gTarvViewUserInterfaceHFT, TarvUiUserInterface::kRightToLeft)() != 0;
}

// --- BaseRtkDialog --------------------------------------------------------------------------

BaseRtkDialog::~BaseRtkDialog() {
    if (!dialog_ || callerOwned_ || !GetRtkDialogSuite()) return;
    TarvRtkDialog d = dialog_;
    dialog_ = nullptr;
    RtkDialogSuiteEntry<D::SetUserDataProc>(D::kSetUserData)(d, nullptr);
    RtkDialogSuiteEntry<D::SetDrawProcProc>(D::kSetDrawProc)(d, nullptr);
    RtkDialogSuiteEntry<D::SetNotifyProcProc>(D::kSetNotifyProc)(d, nullptr);
    RtkDialogSuiteEntry<D::SetDestroyProcProc>(D::kSetDestroyProc)(d, nullptr);
    RtkDialogSuiteEntry<D::DestroyProc>(D::kDestroy)(d);
}

int32_t BaseRtkDialog::Init() {
    EnsureToolkitSuites();
    RtkDialogSuiteEntry<D::SetDrawProcProc>(D::kSetDrawProc)(dialog_, &DrawProc);
    RtkDialogSuiteEntry<D::SetTrackProcProc>(D::kSetTrackProc)(dialog_, &TrackProc);
    RtkDialogSuiteEntry<D::SetNotifyProcProc>(D::kSetNotifyProc)(dialog_, &NotifyProc);
    RtkDialogSuiteEntry<D::SetDestroyProcProc>(D::kSetDestroyProc)(dialog_, &DestroyProc);
    return 0;
}

void BaseRtkDialog::Draw(TarvRtkDrawer drawer) {
    RtkDialogSuiteEntry<D::DefaultDrawProc>(D::kDefaultDraw)(dialog_, drawer);
}

bool BaseRtkDialog::Track(TarvRtkTracker tracker) {
    return RtkDialogSuiteEntry<D::DefaultTrackProc>(D::kDefaultTrack)(dialog_, tracker) != 0;
}

void BaseRtkDialog::Notify(TarvRtkNotifier notifier) {
    RtkDialogSuiteEntry<D::DefaultNotifyProc>(D::kDefaultNotify)(dialog_, notifier);
}

int32_t BaseRtkDialog::LastOperation() {
    return RtkDialogSuiteEntry<D::LastOperationProc>(D::kLastOperation)(dialog_);
}

TarvRtkItem BaseRtkDialog::ItemByID(int32_t id) const {
    if (!dialog_) return nullptr;
    return RtkDialogSuiteEntry<D::GetItemProc>(D::kGetItem)(dialog_, id);
}

BaseRtkDialog* BaseRtkDialog::ObjectOf(TarvRtkDialog dialog) {
    if (!dialog || !GetRtkDialogSuite()) return nullptr;
    return static_cast<BaseRtkDialog*>(
        RtkDialogSuiteEntry<D::GetUserDataProc>(D::kGetUserData)(dialog));
}

int32_t BaseRtkDialog::InitProc(TarvRtkDialog dialog) {
    return SwallowHostErrors([&]() -> int32_t {
        BaseRtkDialog* self = ObjectOf(dialog);
        if (!self) return kRtkParamError;
        self->dialog_ = dialog;
        int32_t status = self->Init();
        self->initialised_ = 1;
        return status;
    });
}

void BaseRtkDialog::DrawProc(TarvRtkDialog dialog, TarvRtkDrawer drawer) {
    SwallowHostErrors([&] {
        BaseRtkDialog* self = ObjectOf(dialog);
        if (self && self->dialog_ == dialog) self->Draw(drawer);
    });
}

TarvBool32 BaseRtkDialog::TrackProc(TarvRtkDialog dialog, TarvRtkTracker tracker) {
    return SwallowHostErrors([&]() -> TarvBool32 {
        BaseRtkDialog* self = ObjectOf(dialog);
        if (!self || self->dialog_ != dialog) return 0;
        if (!self->initialised_)
            return RtkDialogSuiteEntry<D::DefaultTrackProc>(D::kDefaultTrack)(dialog, tracker);
        return self->Track(tracker) ? 1 : 0;
    });
}

void BaseRtkDialog::NotifyProc(TarvRtkDialog dialog, TarvRtkNotifier notifier) {
    SwallowHostErrors([&] {
        BaseRtkDialog* self = ObjectOf(dialog);
        if (self && self->initialised_)
            self->Notify(notifier);
        else
            RtkDialogSuiteEntry<D::DefaultNotifyProc>(D::kDefaultNotify)(dialog, notifier);
    });
}

void BaseRtkDialog::DestroyProc(TarvRtkDialog dialog) {
    SwallowHostErrors([&] {
        BaseRtkDialog* self = ObjectOf(dialog);
        if (!self) return;
        self->Destroyed();
        if (!self->callerOwned_) {
            // The host is destroying the dialog: the destructor must not do it again.
            self->dialog_ = nullptr;
            delete self;
        } else {
            self->dialog_ = nullptr;
        }
    });
}

// --- button items ---------------------------------------------------------------------------

// A button item deleted by the host's destroy procedure leaves its dialog's field, so the
// dialog does not delete it a second time.
CTarvRtkDialogOKButtonItem::~CTarvRtkDialogOKButtonItem() {
    if (owner_->okItem_ == this) owner_->okItem_ = nullptr;
}

CTarvRtkDialogHelpButtonItem::~CTarvRtkDialogHelpButtonItem() {
    if (owner_->helpItem_ == this) owner_->helpItem_ = nullptr;
}

void CTarvRtkDialogOKButtonItem::Notify(TarvRtkNotifier notifier) {
    if (RtkNotifierIs(notifier, TarvNotifierType::kUserChanged) && !owner_->OKPressed()) return;
    DefaultNotify(notifier);
}

void CTarvRtkDialogHelpButtonItem::Notify(TarvRtkNotifier notifier) {
    if (RtkNotifierIs(notifier, TarvNotifierType::kUserChanged)) owner_->ShowHelp();
    DefaultNotify(notifier);
}

// --- CTarvRtkDialog -------------------------------------------------------------------------

CTarvRtkDialog::CTarvRtkDialog(TarvUiWindow parent) : parent_(parent) {
    SetStandardCursor(kBusyCursor);
    if (!parent_ && gTarvViewHFT.hft)
        parent_ = ViewEntry<V::DefaultParentProc>(V::kDefaultParent)();
    SetStandardCursor(kArrowCursor);
}

CTarvRtkDialog::~CTarvRtkDialog() {
    delete okItem_;
    delete helpItem_;
    if (helpTopic_)
        HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(helpTopic_);
    helpTopic_ = nullptr;
}

int32_t CTarvRtkDialog::Init() {
    int32_t status = BaseRtkDialog::Init();
    if (status == 0) {
        HX_HOST_CALL("CTarvRtkDialog", [&] {
            windowLayer_ = WindowLayer();
            TarvRtkWindow w = RtkDialogSuiteEntry<D::GetWindowProc>(D::kGetWindow)(dialog_);
            hostWindow_ = ViewEntry<V::MakeDialogWindowProc>(V::kMakeDialogWindow)(
                windowLayer_, WindowFlags(), 0, gExtensionID, w);
            if (windowLayer_ == 3 && gTarvViewUserInterfaceHFT.hft)
                HostEntry<TarvUiUserInterface::AttachWindowProc>(
                    gTarvViewUserInterfaceHFT, TarvUiUserInterface::kAttachWindow)(hostWindow_,
                                                                                   parent_);
            return 0;
        }());
        if (TarvRtkItem ok = ItemByID(1)) okItem_ = new CTarvRtkDialogOKButtonItem(ok, this);
        if (TarvRtkItem help = ItemByID(4))
            helpItem_ = new CTarvRtkDialogHelpButtonItem(help, this);
        if (itemsFirst_) CreateItems();
        TarvRtkRect r = GetSavedBounds();
        bool empty = r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0;
        if (empty && hostWindow_) {
            ViewEntry<V::CentreWindowProc>(V::kCentreWindow)(hostWindow_);
        } else if (!empty) {
            if (r.left < r.right && r.top < r.bottom)
                RtkDialogSuiteEntry<D::SetBoundsProc>(D::kSetBounds)(dialog_, &r);
            else
                RtkDialogSuiteEntry<D::MoveToProc>(D::kMoveTo)(dialog_, r.left, r.top);
        }
        if (hostWindow_) ViewEntry<V::WindowReadyProc>(V::kWindowReady)(hostWindow_);
        if (!itemsFirst_) CreateItems();
    }
    SetStandardCursor(kArrowCursor);
    return status;
}

bool CTarvRtkDialog::Track(TarvRtkTracker tracker) {
    if (TarvSuite t = GetRtkTrackerSuite(); t && ItemByID(4)) {
        int32_t action = SuiteEntry<TarvRtkTrackerSuite::GetActionProc>(
            t, TarvRtkTrackerSuite::kGetAction)(tracker);
        if (action == kHelpAction &&
            SuiteEntry<TarvRtkTrackerSuite::GetVirtualKeyProc>(
                t, TarvRtkTrackerSuite::kGetVirtualKey)(tracker) == kHelpKey)
            ShowHelp();
    }
    return BaseRtkDialog::Track(tracker);
}

void CTarvRtkDialog::Notify(TarvRtkNotifier notifier) {
    BaseRtkDialog::Notify(notifier);
    if (RtkNotifierIs(notifier, TarvNotifierType::kWindowMovedByDrag) ||
        RtkNotifierIs(notifier, TarvNotifierType::kBoundsChanged)) {
        TarvRtkRect r{};
        RtkDialogSuiteEntry<D::GetBoundsProc>(D::kGetBounds)(dialog_, &r);
        SetSavedBounds(r);
    }
}

void CTarvRtkDialog::Destroyed() {
    Cancel();
    DestroyItems();
    ReleaseHostWindow();
    BaseRtkDialog::Destroyed();
    delete okItem_;
    delete helpItem_;
}

void CTarvRtkDialog::ReleaseHostWindow() {
    IgnoringHostErrors([&] {
        if (windowLayer_ == 3 && gTarvViewUserInterfaceHFT.hft)
            HostEntry<TarvUiUserInterface::DetachWindowProc>(
                gTarvViewUserInterfaceHFT, TarvUiUserInterface::kDetachWindow)(parent_);
        if (hostWindow_) ViewEntry<V::DisposeWindowProc>(V::kDisposeWindow)(hostWindow_);
    });
    hostWindow_ = nullptr;
}

void CTarvRtkDialog::EndDialog(int32_t result) {
    if (result == 0) {
        Cancel();
        return;
    }
    if (hostWindow_)
        IgnoringHostErrors(
            [&] { ViewEntry<V::WindowClosingProc>(V::kWindowClosing)(hostWindow_); });
    IgnoringHostErrors(
        [&] { RtkDialogSuiteEntry<D::EndModalProc>(D::kEndModal)(dialog_, result); });
}

void CTarvRtkDialog::Cancel() {
    if (hostWindow_)
        IgnoringHostErrors(
            [&] { ViewEntry<V::WindowCancelledProc>(V::kWindowCancelled)(hostWindow_); });
    if (dialog_)
        IgnoringHostErrors([&] { RtkDialogSuiteEntry<D::EndModalProc>(D::kEndModal)(dialog_, 0); });
}

bool CTarvRtkDialog::OK() {
    if (!Validate()) return false;
    Commit();
    return true;
}

void CTarvRtkDialog::ShowHelp() {
    ViewEntry<V::ShowHelpProc>(V::kShowHelp)(0, helpTopic_);
}

void CTarvRtkDialog::SetHelpTopic(const char* topic) {
    auto free = HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree);
    if (helpTopic_) free(helpTopic_);
    helpTopic_ = nullptr;
    if (!topic) return;
    size_t n = std::strlen(topic);
    auto* copy = static_cast<char*>(HostEntry<TarvSupport::MallocProc>(
        gTarvSupportHFT, TarvSupport::kMalloc)(static_cast<uint32_t>(n + 2)));
    if (!copy) return;
    std::memcpy(copy, topic, n + 1);
    helpTopic_ = copy;
}

uint32_t CTarvRtkDialog::Ticks() {
    using namespace std::chrono;
    auto t = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(t * 60 / 1000);
}

void CTarvRtkDialog::Idle() {
    uint32_t now = Ticks();
    if (lastIdleTick_ == 0) lastIdleTick_ = now;
    uint32_t d = now > lastIdleTick_ ? now - lastIdleTick_ : lastIdleTick_ - now;
    if (d > 5) {
        TarvRtkWindow w = RtkDialogSuiteEntry<D::GetWindowProc>(D::kGetWindow)(dialog_);
        HostEntry<TarvUiQuenbry::IdleProc>(gTarvViewQuenbryHFT, TarvUiQuenbry::kIdle)(w);
        lastIdleTick_ = now;
    }
}

void CTarvRtkDialog::Check(bool& stop) {
    void* client = nullptr;
    TarvUiCheckProc proc = ViewEntry<V::GetCheckProcProc>(V::kGetCheckProc)(&client);
    if (proc && proc(client))
        stop = true;
    else
        Idle();
}

int32_t CTarvRtkDialog::WindowLayer() {
    switch (RtkDialogSuiteEntry<D::GetStyleProc>(D::kGetStyle)(dialog_)) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return 2;
    default:
        return 3;
    }
}

uint32_t CTarvRtkDialog::WindowFlags() {
    switch (RtkDialogSuiteEntry<D::GetStyleProc>(D::kGetStyle)(dialog_)) {
    case 0:
    case 10:
        return 0x8A000000;
    case 2:
    case 3:
        return 0x5A000000;
    case 4:
    case 5:
        return 0xDA000000;
    case 7:
        return 0x1A000000;
    default:
        return 0x08000000;
    }
}

bool CTarvRtkDialog::OKPressed() {
    if (TarvSuite host = GetRtkHostSuite())
        SuiteEntry<TarvRtkHostSuite::CommitEditsProc>(host, TarvRtkHostSuite::kCommitEdits)();
    return OK();
}

int32_t CTarvRtkDialog::RunModal(bool classic, TarvPluginRef ref, TarvUiWindow, const char* name,
                                 int32_t resourceID, int32_t style, uint32_t options) {
    EnsureToolkitSuites();
    itemsFirst_ = classic ? 0 : 1;
    callerOwned_ = 1;
    if (classic)
        return RtkDialogSuiteEntry<D::RunModalProc>(D::kRunModal)(
            ref, name, resourceID, style, &InitProc, static_cast<BaseRtkDialog*>(this), options);
    return SuiteEntry<TarvRtkConversionSuite::RunModalProc>(GetRtkNukConversionSuite(),
                                                            TarvRtkConversionSuite::kRunModal)(
        ref, name, resourceID, style, &InitProc, static_cast<BaseRtkDialog*>(this), options, 0);
}
