// The signature plug-in's review of a document's warnings before signing ("TelvorPrivHFT"
// 20): what in the document can change what it shows after it was signed, counted in a new
// cabinet the caller owns.
#include "cab/Cabinets.h"
#include "core/Host.h"
#include "pdf/entries/QelHandles.h"

#include <TarvTelvorHFT.h>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

struct Findings {
    int32_t scripts = 0, actions = 0;
};

bool IsJavaScriptAction(tarv::pdf::Document& doc, const Object& action) {
    Object a = doc.Resolve(action);
    if (!a.Is(Kind::Dict)) return false;
    const Object* s = a.DictNode().Find("S");
    return s && s->kind == Kind::Name && s->name == "JavaScript";
}

// Additional actions and an open action count as actions; those that run scripts as scripts.
void CountActions(tarv::pdf::Document& doc, const Object& dict, Findings& f) {
    if (!dict.Is(Kind::Dict)) return;
    if (const Object* open = dict.DictNode().Find("OpenAction")) {
        ++f.actions;
        if (IsJavaScriptAction(doc, *open)) ++f.scripts;
    }
    if (const Object* aa = dict.DictNode().Find("AA")) {
        Object all = doc.Resolve(*aa);
        if (!all.Is(Kind::Dict)) return;
        for (auto& [key, action] : all.DictNode().entries) {
            ++f.actions;
            if (IsJavaScriptAction(doc, action)) ++f.scripts;
        }
    }
}

// The document-level scripts of the name tree's first level.
void CountNamedScripts(tarv::pdf::Document& doc, const Object& root, Findings& f) {
    const Object* names = root.DictNode().Find("Names");
    if (!names) return;
    Object tree = doc.Resolve(*names);
    if (!tree.Is(Kind::Dict)) return;
    const Object* js = tree.DictNode().Find("JavaScript");
    if (!js) return;
    Object node = doc.Resolve(*js);
    if (!node.Is(Kind::Dict)) return;
    if (const Object* pairs = node.DictNode().Find("Names")) {
        Object list = doc.Resolve(*pairs);
        if (list.Is(Kind::Array)) f.scripts += static_cast<int32_t>(list.Items().size() / 2);
    }
}

TarvCab ReviewDocumentWarnings(TarvPDDoc pd, int32_t) {
    tarv::pdf::Document& doc = *pdf::DocRec(pdf::PDRec(pd).qel).doc;
    Findings f = pdf::Guard([&] {
        Findings found;
        Object root = doc.Root();
        if (root.Is(Kind::Dict)) {
            CountActions(doc, root, found);
            CountNamedScripts(doc, root, found);
        }
        return found;
    });
    cab::Cab* out = cab::NewCab();
    cab::Value scripts, actions;
    scripts.type = actions.type = kTarvCabInt;
    scripts.i = f.scripts;
    actions.i = f.actions;
    cab::Put(*out, "JavaScript", scripts);
    cab::Put(*out, "Actions", actions);
    return cab::Handle(out);
}

void Install(Host& h) {
    h.Define<&ReviewDocumentWarnings>("TelvorPrivHFT", TarvTelvorPriv::kReviewDocumentWarnings);
}

const HostModule module("TelvorPrivHFT document warnings", &Install);

} // namespace
} // namespace tarv::host::sig
