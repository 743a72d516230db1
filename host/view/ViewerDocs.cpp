// The viewer's documents and busy cursor: "TarvView" entries 47, 48, 50, 161, 247, 358, 386.
// A viewer document is a window of the headless user interface, so that it can also stand
// where a window is expected.
#include "ViewerDocs.h"

#include "core/Host.h"
#include "ui/Ui.h"

#include <TarvViewNotifyHFT.h>

#include <algorithm>
#include <map>
#include <vector>

namespace tarv::host::view {
namespace {

using ui::HostWindow;
using ui::ObjKind;

// Ties each viewer document, which is a window, to the PD document it shows. ShowDocument takes a
// reference to the PD document, makes the window and records both; Close undoes all of this. The
// map finds a document by its window, while a separate list keeps the order of opening, and the
// two must change together. Table entries given a viewer document go through Find, which raises
// the parameter error for anything not recorded.
struct Shown {
    TarvPDDoc pd;
    bool inBrowser;
};

struct State {
    std::map<HostWindow*, Shown> docs;
    std::vector<HostWindow*> order; // of opening
    bool busy = false;
    unsigned starts = 0;
};

State& S() {
    static State s;
    return s;
}

[[noreturn]] void Bad() {
    Host::Get().Raise(kTarvViewErrParameter);
}

// Asks whether the handle is a live window before resolving it, so that callers can treat null as
// an ordinary answer.
HostWindow* WindowOf(const void* handle) {
    if (!handle || !ui::IsLive(handle, ObjKind::HostWindow)) return nullptr;
    return &ui::Resolve<HostWindow>(handle, ObjKind::HostWindow);
}

std::map<HostWindow*, Shown>::iterator Find(TarvWyDoc doc) {
    HostWindow* w = WindowOf(doc);
    auto it = w ? S().docs.find(w) : S().docs.end();
    // A live window that shows no document is refused as well.
    if (it == S().docs.end()) Bad();
    return it;
}

TarvWyDoc Handle(HostWindow* w) {
    return reinterpret_cast<TarvWyDoc>(static_cast<ui::Obj*>(w));
}

TarvHFT PDModel() {
    Table* t = Host::Get().Find("PDModel");
    if (!t) Bad();
    return t->Hft();
}

void Close(TarvWyDoc doc, int16_t) {
    auto it = Find(doc);
    HostWindow* w = it->first;
    // Copied out because the erase below destroys the record.
    TarvPDDoc pd = it->second.pd;
    S().docs.erase(it);
    auto& order = S().order;
    order.erase(std::remove(order.begin(), order.end(), w), order.end());
    auto& windows = ui::Ui::Get().windows;
    windows.erase(
        std::remove_if(windows.begin(), windows.end(), [w](const auto& p) { return p.get() == w; }),
        windows.end());
    // Gives back the reference taken by ShowDocument. It comes last, so the viewer no longer lists
    // the document when the PD layer closes it.
    TarvEntry<TarvPDModel::CloseProc>(PDModel(), TarvPDModel::kClose)(pd);
}

TarvPDDoc PDDocOf(TarvWyDoc doc) {
    return Find(doc)->second.pd;
}

TarvUiWindow DialogParent(TarvWyDoc doc) {
    return reinterpret_cast<TarvUiWindow>(Find(doc)->first);
}

TarvUiCursor GetCursor() {
    ui::Cursor* c = ui::Ui::Get().cursor;
    return c ? reinterpret_cast<TarvUiCursor>(static_cast<ui::Obj*>(c)) : nullptr;
}

TarvBool32 ViewerState(TarvWyDoc doc) {
    return Find(doc)->second.inBrowser ? 1 : 0;
}

TarvWyDoc ViewerDocOf(TarvPDDoc doc) {
    if (!doc) return nullptr;
    // The map is ordered by window address, so for a PD document shown in two windows the one
    // found need not be the first opened.
    for (auto& [w, shown] : S().docs)
        if (shown.pd == doc) return Handle(w);
    // A window (a viewer document among them) is its own window.
    if (HostWindow* w = WindowOf(doc)) return Handle(w);
    return nullptr;
}

void BusyCursor(int16_t on, int16_t) {
    // Counts only changes from off to on: the calls on, on, off, on make two starts.
    if (on && !S().busy) ++S().starts;
    S().busy = on != 0;
}

void Install(Host& h) {
    S() = State{};
    using namespace TarvViewDoc;
    const char* v = "TarvView";
    h.Define<&Close>(v, kClose);
    h.Define<&PDDocOf>(v, kPDDoc);
    h.Define<&DialogParent>(v, kDialogParent);
    h.Define<&GetCursor>(v, kGetCursor);
    h.Define<&ViewerState>(v, kViewerState);
    h.Define<&ViewerDocOf>(v, kViewerDoc);
    h.Define<&BusyCursor>(v, kBusyCursor);
}

const HostModule module("TarvView documents", &Install);

} // namespace

TarvWyDoc ShowDocument(TarvPDDoc doc, bool inBrowser) {
    // Done first: if the PD table is missing, the error is raised before any window exists.
    TarvEntry<TarvPDModel::AddRefProc>(PDModel(), TarvPDModel::kAddRef)(doc);
    auto w = std::make_unique<HostWindow>();
    w->name = "document";
    HostWindow* raw = w.get();
    ui::Ui::Get().windows.push_back(std::move(w));
    S().docs[raw] = Shown{doc, inBrowser};
    S().order.push_back(raw);
    return Handle(raw);
}

TarvWyDoc FrontDocument() {
    // The front document is the one opened last. With A, B and C open, closing C makes B the front
    // one.
    return S().order.empty() ? nullptr : Handle(S().order.back());
}

std::vector<TarvWyDoc> OpenDocumentsInOrder() {
    std::vector<TarvWyDoc> docs;
    for (HostWindow* w : S().order) docs.push_back(Handle(w));
    return docs;
}

size_t OpenViewerDocuments() {
    return S().docs.size();
}
bool BusyCursorOn() {
    return S().busy;
}
unsigned BusyCursorStarts() {
    return S().starts;
}

} // namespace tarv::host::view
