// Showing exceptions: the special displays of the chain's links, the error dialog (or, until
// the dialog toolkit installs it, the viewer's alert) and the alerts they use.
#include "CResContext.h"
#include "CaughtFailure.h"
#include "ErrorCab.h"
#include "ErrorReport.h"
#include "ErrorReportVisitors.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <TarvUiAlert.h>

#include <string>

namespace {

constexpr const char* kSource = "ErrorReport";
constexpr const char* kAlertError = "CErr::alert error";
constexpr const char* kNoUpdater = "Updater plug-in is not available.";
constexpr uint32_t kSubscriptionCode = 1296;

// Alert icon kinds.
constexpr int32_t kIconError = 0;
constexpr int32_t kIconCaution = 2;
constexpr int32_t kIconQuestion = 4;
// Alert button sets (TarvUiAlert.h).
constexpr uint16_t kButtonsOK = 1;
constexpr uint16_t kButtonsYesNo = 3;
constexpr int32_t kPressedYes = 1;

// "Updater" entry 1: (viewer document, message, product, component name, version text, 0, 0).
constexpr unsigned kUpdaterUpdate = 1;
using UpdateProc = void (*)(void* wyDoc, TarvText message, TarvText product, const char* component,
                            TarvText version, int32_t, int32_t);

struct Presenters {
    ErrorDialogPresenter dialog = nullptr;
    SubscriptionUpdateHook subscription = nullptr;
};
// A function-local static is built on first use, so a setter called while another file's statics
// are being initialised still finds it ready. A null member means that hook is not installed.
Presenters& Installed() {
    static Presenters presenters;
    return presenters;
}

// The viewer's alert; answers the button pressed (0 when the host could not show it).
int32_t ShowAlert(int32_t icon, const CHxText& message, uint16_t buttons,
                  const CHxText* title = nullptr) {
    // The braces zero any field that is not set below.
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.icon = icon;
    alert.title = title ? title->Text() : nullptr;
    alert.message = message.Text();
    alert.buttonSet = buttons;
    return HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(
                                     gTarvViewHFT, TarvUiAlert::kShowAlert)(&alert));
}

// The host's simple alert; nothing escapes.
void SimpleAlert(const char* message) noexcept {
    // The function is noexcept, so an exception leaving it would end the process. The handlers
    // below use it as their last resort, so a failure here is only logged.
    try {
        HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::SimpleAlertProc>(
                                  gTarvViewHFT, TarvUiAlert::kSimpleAlert)(message));
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "showing an alert");
    }
}

CHxText Utf8Text(const char* s) {
    return CHxText(s, static_cast<int32_t>(std::char_traits<char>::length(s)), TextEncoding::Utf8);
}

// Hands the errors cabinet to the error dialog, or shows its text in the viewer's alert.
void PresentErrors(CHxCab& errors, bool fullLayout, void* wyDoc) {
    // The presenter receives what Handover returns and the function leaves at once, so errors is
    // not read again. Only this path uses fullLayout and wyDoc; the alert has no layout choice.
    if (ErrorDialogPresenter present = Installed().dialog) {
        TarvCab cab = errors.Handover();
        present(cab, fullLayout, wyDoc);
        return;
    }
    CHxText title(static_cast<uint16_t>(StringTableNumber("IDS_BED_Title")));
    ShowAlert(kIconError, ErrorsCabinetText(errors), kButtonsOK, &title);
}

} // namespace

void SetErrorDialogPresenter(ErrorDialogPresenter presenter) {
    Installed().dialog = presenter;
}
void SetSubscriptionUpdateHook(SubscriptionUpdateHook hook) {
    Installed().subscription = hook;
}

CHxText ErrorsCabinetText(const CHxCab& errors) {
    CHxText text;
    // Keys must run 0, 1, 2 without a gap, because the walk ends at the first missing one. Three
    // errors give two separator lines; an empty cabinet appends nothing.
    for (int32_t i = 0; errors.HasKey(i); ++i) {
        if (i > 0) text.Append((std::string(60, '_') + "\r\r").c_str());
        CHxCab error = errors.GetCab(i); // borrowed
        TarvText part = nullptr;
        part = FormatErrorCab(error, false);
        text.Append(part);
        CHxText::Adopt(part).Release(false);
    }
    return text;
}

void CustomDisplayVisitor::Visit(const revision_error& e) {
    // Set before anything is shown, so the link counts as shown even if the user declines or the
    // updater is missing, and ShowException does not open the error dialog as well.
    handled = 1;
    void* wyDoc = e.Document().wyDoc;
    // A message id wins over the exception's own text, which is used only when the id is 0.
    CHxText message =
        e.MessageId() ? CHxText(static_cast<uint16_t>(e.MessageId())) : CHxText(e.Message());
    // Only Yes goes on; an answer of 0, when the host could not show the alert, ends here like a
    // No.
    if (ShowAlert(kIconQuestion, message, kButtonsYesNo) != kPressedYes) return;
    if (!gUpdaterHFT.hft) {
        ShowAlert(kIconCaution, Utf8Text(kNoUpdater), kButtonsOK);
        return;
    }
    const char* component =
        e.Component() == kTarvNullAtom
            ? nullptr
            : HX_HOST_CALL(kSource, HostEntry<TarvCore::AtomGetStringProc>(
                                        gCoreHFT, TarvCore::kAtomGetString)(e.Component()));
    CHxText version;
    // 0xFFFFFFFF marks an unknown version, and version then stays as it was default-constructed.
    if (e.Version() != 0xFFFFFFFFu) version = CHxText(e.Version());
    CHxText product = Utf8Text("Security");
    HX_HOST_CALL(kSource,
                 HostEntry<UpdateProc>(gUpdaterHFT, kUpdaterUpdate)(
                     wyDoc, message.Text(), product.Text(), component, version.Text(), 0, 0));
}

void CustomDisplayVisitor::Visit(const Rmx::RmxException& e) {
    // Any other code leaves handled at 0, so the walk in ShowException goes on to the next link.
    if (e.GetCode() != static_cast<int32_t>(kSubscriptionCode)) return;
    // Without a hook, or when the hook answers false, the link stays unhandled and the error
    // dialog can still show the chain.
    if (SubscriptionUpdateHook offer = Installed().subscription; offer && offer(e)) handled = 1;
}

// The first link in chain order that names a viewer document wins. A visited link may set wyDoc to
// null, but this loses nothing, as the loop ends at the first non-null value.
void* FindWyDocInChain(const HxUtil::ChainedException& e) {
    WyDocFinderVisitor finder;
    for (const HxUtil::ChainedException& link : e) {
        link.Accept(finder);
        if (finder.wyDoc) break;
    }
    return finder.wyDoc;
}

void ShowErrorDialog(const HxUtil::CErr& e, void* wyDoc) {
    try {
        // A document given by the caller is preferred; the chain is searched only when there is
        // none.
        if (!wyDoc) wyDoc = FindWyDocInChain(e);
        StTarvResourceContext resources;
        CHxCab errors;
        PutErrorCab(errors, 0, e);
        PresentErrors(errors, true, wyDoc);
    } catch (...) {
        SimpleAlert(kAlertError);
    }
}

// Null entries are skipped without using up an index: {a, null, b} gets keys 0 and 1, the unbroken
// run that ErrorsCabinetText needs.
void ShowErrorListDialog(const std::vector<const HxUtil::CErr*>& list, void* wyDoc) {
    try {
        StTarvResourceContext resources;
        CHxCab errors;
        int32_t index = 0;
        for (const HxUtil::CErr* e : list)
            if (e) PutErrorCab(errors, index++, *e);
        // An empty list, or one of nulls only, shows nothing.
        if (index == 0) return;
        // A single error gets the full layout, two or more do not.
        PresentErrors(errors, index == 1, wyDoc);
    } catch (...) {
        SimpleAlert(kAlertError);
    }
}

// The first link with a display of its own ends the call. If such a display throws, the simple
// alert replaces the error dialog; only a chain that no link handled reaches ShowErrorDialog.
void ShowException(const HxUtil::CErr& e, void* wyDoc) {
    try {
        CustomDisplayVisitor display;
        for (const HxUtil::ChainedException& link : e) {
            link.Accept(display);
            if (display.handled) return;
        }
    } catch (...) {
        SimpleAlert(kAlertError);
        return;
    }
    ShowErrorDialog(e, wyDoc);
}

void ShowException(const HxUtil::CErr& e) {
    ShowException(e, nullptr);
}

void ShowExceptionForPDDoc(const HxUtil::CErr& e, TarvPDDoc pdDoc) {
    // If this yields a null viewer document, ShowErrorDialog looks for one in the chain.
    ShowException(e, ErrorDocument::FromPDDoc(pdDoc).wyDoc);
}
