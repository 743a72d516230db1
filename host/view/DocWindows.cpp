// Titled document windows: "TarvView" 486 (open), 243 (done with the opening) and 249 (the
// viewer's own authorisation), "TarvViewUserInterface" 642 (to the front) and 857 (the user's
// own e-mail address, the identity's item 3), and 481 (a walk over the open documents).
#include "Identity.h"
#include "ViewerDocs.h"

#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "ui/Ui.h"

#include <TarvViewNotifyHFT.h>

#include <TarvDocWindowHFT.h>

namespace tarv::host::view {
namespace {

constexpr int32_t kMailItem = 3;

struct State {
    std::vector<std::string> fronts; // titles of the windows brought to the front, in order
    unsigned opened = 0;             // calls of 243
};
State& S() {
    static State s;
    return s;
}

ui::HostWindow& WindowOf(TarvWyDoc doc) {
    if (!doc || !ui::IsLive(doc, ui::ObjKind::HostWindow)) Host::Get().Raise(kTarvViewErrParameter);
    return ui::Resolve<ui::HostWindow>(doc, ui::ObjKind::HostWindow);
}

TarvWyDoc OpenWindow(TarvPDDoc doc, TarvText title) {
    if (!doc) Host::Get().Raise(kTarvViewErrParameter);
    const std::string t = title ? text::ToUTF8(text::Units(title)) : std::string();
    TarvWyDoc w = ShowDocument(doc);
    // The window took a use of its own; the caller's goes with it.
    TarvEntry<TarvPDModel::DropRefProc>(Host::Get().Find("PDModel")->Hft(),
                                        TarvPDModel::kDropRef)(doc);
    WindowOf(w).title = t;
    return w;
}

void WindowOpened(TarvWyDoc) {
    ++S().opened;
}

TarvBool32 StandardAuth(TarvPDDoc) {
    return 1;
}

void EnumDocuments(TarvEnumDocProc proc, void* data) {
    if (!proc) Host::Get().Raise(kTarvViewErrParameter);
    for (TarvWyDoc doc : OpenDocumentsInOrder())
        if (!proc(doc, data)) return;
}

void BringToFront(TarvWyDoc doc, int32_t) {
    S().fronts.push_back(WindowOf(doc).title);
}

void UserMailAddress(TarvText out, int32_t, int32_t) {
    if (!out) Host::Get().Raise(kTarvViewErrParameter);
    text::SetUnits(out, text::FromUTF8(IdentityItem(kMailItem)));
}

void Install(Host& h) {
    S() = State{};
    using namespace TarvDocWindows;
    h.Define<&OpenWindow>("TarvView", kOpenWindow);
    h.Define<&WindowOpened>("TarvView", kWindowOpened);
    h.Define<&StandardAuth>("TarvView", kStandardAuth);
    h.Define<&EnumDocuments>("TarvView", kEnumDocuments);
    h.Define<&BringToFront>("TarvViewUserInterface", kBringToFront);
    h.Define<&UserMailAddress>("TarvViewUserInterface", kUserMailAddress);
}

const HostModule module("Document windows", &Install);

} // namespace

std::string DocumentWindowTitle(TarvWyDoc doc) {
    return WindowOf(doc).title;
}

const std::vector<std::string>& WindowsBroughtToFront() {
    return S().fronts;
}

} // namespace tarv::host::view
