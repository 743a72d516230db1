/*
 * Shows the registered handlers in a list and returns the user's pick as an index into the
 * caller's vector. The installed ChoiceDialog fills a CRtkChooseHandler and runs it; CreateItems
 * ties each handler to its list entry, Commit reads the selection back, and the results are valid
 * once RunModal has returned true.
 */
#include "FDFExport/ChooseHandlerDialog.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "RtkLists.h"
#include "RtkRefs.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"

#include <RizOre/Callbacks/ChooseSecurityHandler.h>
#include <RizOre/Callbacks/Handler.h>
#include <RizOreDialogs/DialogSuiteCalls.h>

namespace {

constexpr const char* kSource = "CRtkChooseHandler";
constexpr int32_t kResource = 20207;
constexpr int32_t kPrompt = TarvFourCC("Oprn"), kList = TarvFourCC("List"),
                  kKeep = TarvFourCC("Chkb");

} // namespace

CRtkChooseHandler::CRtkChooseHandler(const std::string& prompt)
    : prompt_(prompt.c_str(), TextEncoding::Viewer8Bit) {}

CRtkChooseHandler::~CRtkChooseHandler() {
    // Only the pointers are dropped; the handler records are not deleted here.
    handlers_.clear();
}

void CRtkChooseHandler::CreateItems() {
    try {
        SetRtkItemTextAndFit(ItemByID(kPrompt), prompt_.Text(), {}, true, true);
        TarvRtkItem list = ItemByID(kList);
        for (size_t i = 0; i < handlers_.size(); ++i) {
            CHxText name = SigHandler(handlers_[i]).Text("uiName");
            TarvRtkEntry entry = AppendRtkListEntry(list, name.Text(), i == 0, 0);
            // The handler itself travels with the entry, so Commit need not match by name and two
            // handlers with the same name stay distinct.
            CRtkEntryRef(entry).SetUserData(handlers_[i]);
        }
        TarvRtkItem keep = ItemByID(kKeep);
        if (keep) RtkItemSuite_Entry92(&keep, false);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CRtkChooseHandler::Commit() {
    TarvRtkEntry entry = GetSelectedRtkEntry(ItemByID(kList));
    chosen_ = entry ? static_cast<TarvSecurityHandlerRec*>(CRtkEntryRef(entry).GetUserData())
                    : nullptr;
    TarvRtkItem keep = ItemByID(kKeep);
    remember_ = keep && RtkItemSuite_Entry93(&keep) ? 1 : 0;
}

bool CRtkChooseHandler::RunModal() {
    StRtkResourceContext resources;
    const int32_t result =
        HX_HOST_CALL(kSource, CTarvRtkDialog::RunModal(false, DialogPluginRef(), nullptr,
                                                       "rtkChooseHandler", kResource, 0, 0));
    // OK with nothing selected counts as no choice, so callers that got true can rely on a
    // non-null handler.
    return result == 1 && chosen_ != nullptr;
}

namespace {

class ChoiceDialog : public IHandlerChoiceDialog {
public:
    int32_t Choose(const std::string& text, const std::vector<TarvSecurityHandlerRec*>& handlers,
                   bool& remember) override {
        // The handlers come in the list's order, the newest first: offered in the order they
        // were registered.
        CRtkChooseHandler dialog(text);
        for (auto h = handlers.rbegin(); h != handlers.rend(); ++h)
            dialog.AddHandler(*h);
        if (!dialog.RunModal()) return -1;
        remember = dialog.Remember();
        // The display order is reversed, so the pick is located by pointer: with {A, B, C} the
        // list shows C, B, A, and choosing the top entry returns 2. A cancelled dialog returns -1
        // and leaves remember untouched.
        for (size_t i = 0; i < handlers.size(); ++i)
            if (handlers[i] == dialog.Chosen()) return static_cast<int32_t>(i);
        return -1;
    }
};

} // namespace

void InstallHandlerChoiceDialog() {
    // Static because only its address is registered, and the object must outlive this call.
    static ChoiceDialog dialog;
    SetHandlerChoiceDialog(&dialog);
}
