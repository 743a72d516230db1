// "TarvViewUserInterface" entries 733 and 734: the document a viewer document's window shows in
// front of its own.
#include "ViewerShown.h"

#include "core/Host.h"

#include <TarvCommands.h>
#include <TarvViewNotifyHFT.h>

#include <map>

namespace tarv::host::view {
namespace {

std::map<TarvWyDoc, TarvPDDoc>& Shown() {
    static std::map<TarvWyDoc, TarvPDDoc> m;
    return m;
}

// The viewer document's own PD document ("TarvView" entry 48 raises for an unknown one).
TarvPDDoc OwnDocument(TarvWyDoc doc) {
    Table* t = Host::Get().Find("TarvView");
    if (!t) Host::Get().Raise(kTarvViewErrParameter);
    return TarvEntry<TarvViewDoc::PDDocProc>(t->Hft(), TarvViewDoc::kPDDoc)(doc);
}

TarvPDDoc ShownDocument(TarvWyDoc doc) {
    TarvPDDoc own = OwnDocument(doc);
    auto it = Shown().find(doc);
    return it == Shown().end() ? own : it->second;
}

TarvBool32 ShowsEmbedded(TarvWyDoc doc) {
    OwnDocument(doc);
    return Shown().count(doc) ? 1 : 0;
}

// The window's own document while it shows an embedded one in front ("TarvViewUserInterface"
// entry 572, sdk/core/TarvCommands.h).
TarvPDDoc ParentDocument(void* doc) {
    auto* wy = static_cast<TarvWyDoc>(doc);
    TarvPDDoc own = OwnDocument(wy);
    return Shown().count(wy) ? own : nullptr;
}

void Install(Host& h) {
    Shown().clear();
    h.Define<&ParentDocument>("TarvViewUserInterface", TarvCommands::kParentDocument);
    const char* u = "TarvViewUserInterface";
    h.Define<&ShownDocument>(u, TarvViewDocShown::kShownDocument);
    h.Define<&ShowsEmbedded>(u, TarvViewDocShown::kShowsEmbedded);
}

const HostModule module("TarvViewUserInterface shown documents", &Install);

} // namespace

void ShowEmbedded(TarvWyDoc doc, TarvPDDoc embedded) {
    OwnDocument(doc);
    if (embedded)
        Shown()[doc] = embedded;
    else
        Shown().erase(doc);
}

} // namespace tarv::host::view
