// The signing report: after a signing session, a dialog with an information picture and the
// session's messages in their order, closed with OK; nothing when the results hold none.
#include "QvkHandler/SignReport.h"

#include "QvkHandler/EngineGlobal.h"

#include "CertViewerImpl.h"
#include "CResContext.h"
#include "DialogTexts.h"
#include "EngineDialog.h"
#include "ErrorDialog.h"
#include "ErrorCab.h"
#include "HostFrame.h"
#include "IconDrawer.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"
#include "UiTexts.h"

#include <HxPKI/PropAttributes.h>

namespace {

// Gathers the messages from a signing session's property results and shows them in a modal dialog.
// SignReport_Show first asks whether a result holds errors and opens nothing otherwise. The dialog
// collects the texts itself when its items are created, signed properties before unsigned ones, so
// the session must stay alive until the dialog closes. The installer registers SignReport_Show as
// the report to call.
constexpr int32_t kReportLayout = 20701;
constexpr char kName[] = "FinishSignReport";

// How many entries the result's "Errors" holds.
uint32_t ErrorCount(const HxPKI::IPropAttributes& result) {
    // The cast is there because GetCab is called on a result received as const.
    HxUtil::CCab cab = const_cast<HxPKI::IPropAttributes&>(result).GetCab();
    return HxPKI::CPropAttributes::GetErrors(cab).NumKeys();
}

// Stops at the first result with an entry; no texts are formatted for this question.
bool AnyErrors(HxPKI::PropIterator it, const HxPKI::PropIterator& end) {
    for (; !(it == end); ++it)
        if (ErrorCount(*it) > 0) return true;
    return false;
}

// The entry's text: a text as it is, an error as its one-line message.
std::string EntryText(const HxUtil::CCab& errors, const HxUtil::CCabKey& key) {
    // Strings and texts pass through in UTF-8, and other types are tried as an error entry. An
    // entry that is no error, or holds none, gives an empty text, which still takes its place in
    // the list.
    const auto type = errors.GetType(key);
    if (type == HxUtil::CCab::kString) return errors.GetString(key);
    if (type == HxUtil::CCab::kText) return ToUtf8(errors.GetText(key));
    auto* entry = dynamic_cast<HxPKI::CErrCabEntry*>(errors.GetCustom(key));
    if (!entry || !entry->Error()) return "";
    CHxText text = CHxText::Adopt(FormatExceptionText(*entry->Error(), true));
    return qvkui::Utf8Of(text);
}

// Keys are read from 0 up to the first gap: with keys 0, 1 and 3, only 0 and 1 are taken.
// AnyErrors counts keys instead, so the dialog can open with entries that yield no message here.
void Collect(HxPKI::PropIterator it, const HxPKI::PropIterator& end, std::vector<std::string>& out) {
    for (; !(it == end); ++it) {
        HxUtil::CCab cab = it->GetCab();
        const HxUtil::CCab errors = HxPKI::CPropAttributes::GetErrors(cab);
        for (uint32_t i = 0;; ++i) {
            const HxUtil::CCabKey key(static_cast<unsigned long>(i));
            if (!errors.KnownKey(key)) break;
            out.push_back(EntryText(errors, key));
        }
    }
}

class CSignReportDialog : public qvkui::EngineDialog {
public:
    // Keeps only a reference to the session, which is read later in CreateItems.
    explicit CSignReportDialog(HxPKI::IDocSigSession& session)
        : EngineDialog("Dialogs:signReport", "CSignReportDialog"), session_(session) {}
    void Run() {
        // Lives until RunModal returns, so it covers the whole run of the dialog.
        StRtkResourceContext resources;
        RunModal(false, DialogPluginRef(), nullptr, kName, kReportLayout, 0, 0);
    }
    void CreateItems() override {
        icon_ = std::make_unique<CRtkIconDrawer>(ItemByID(CertViewer_ItemId("icon")));
        icon_->SetHostIcon("A_NavBarInfoBlue_Lg_N.png", true);
        const std::vector<std::string> messages = SignReport_Messages(session_);
        // An empty text counts as a message, so the list is shown even when its only entry is
        // blank.
        if (!messages.empty()) {
            // The messages as the error dialog shows a chain: a list, and the whole text.
            std::vector<std::u16string> texts;
            for (const std::string& m : messages)
                texts.push_back(UnitsOfText(qvkui::Utf8Text(m).Text()));
            ShowMessageList(Dialog(), CertViewer_ItemId("errs"), texts);
            return;
        }
        // No text to list: the list goes and OK moves up to where the label was.
        TarvRtkItem label = ItemByID(CertViewer_ItemId("clst"));
        TarvRtkItem ok = ItemByID(1);
        const TarvRtkRect top = GetRtkItemBounds(label);
        TarvRtkRect button = GetRtkItemBounds(ok);
        ShowRtkItem(ItemByID(CertViewer_ItemId("errs")), false);
        ShowRtkItem(label, false);
        // The distance from the label's top to the button's. With the label at 40 and the button
        // from 200 to 220, d is 160: the button moves to 40 to 60, keeping its height, and the
        // dialog's bottom rises by 160.
        const int16_t d = static_cast<int16_t>(button.top - top.top);
        button.top = static_cast<int16_t>(button.top - d);
        button.bottom = static_cast<int16_t>(button.bottom - d);
        SetRtkItemBounds(ok, button);
        TarvRtkRect bounds{};
        SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(GetRtkDialogSuite(), TarvRtkDialogSuite::kGetBounds)(
            Dialog(), &bounds);
        bounds.bottom = static_cast<int16_t>(bounds.bottom - d);
        SuiteEntry<TarvRtkDialogSuite::SetBoundsProc>(GetRtkDialogSuite(), TarvRtkDialogSuite::kSetBounds)(
            Dialog(), &bounds);
    }
    // Lets the icon drawer go together with the items, not only when the dialog object ends.
    void DropItems() override { icon_.reset(); }

private:
    HxPKI::IDocSigSession& session_;
    std::unique_ptr<CRtkIconDrawer> icon_;
};

} // namespace

// Returns an empty list when no result has an entry under key 0.
std::vector<std::string> SignReport_Messages(HxPKI::IDocSigSession& session) {
    std::vector<std::string> out;
    Collect(session.SignedPropResultsBegin(), session.SignedPropResultsEnd(), out);
    Collect(session.UnsignedPropResultsBegin(), session.UnsignedPropResultsEnd(), out);
    return out;
}

void SignReport_Show(HxPKI::IDocSigSession* session) {
    // A null session is accepted and shows nothing.
    if (!session) return;
    if (!AnyErrors(session->SignedPropResultsBegin(), session->SignedPropResultsEnd()) &&
        !AnyErrors(session->UnsignedPropResultsBegin(), session->UnsignedPropResultsEnd()))
        return;
    CSignReportDialog dialog(*session);
    dialog.Run();
}

namespace QvkHandler {

void InstallSignReport() {
    SetSignReport(&SignReport_Show);
}

} // namespace QvkHandler
