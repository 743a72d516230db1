// The document message bar: when a document window opens, the viewer asks each plug-in
// command type for its global command (the type's own callback makes it), and the message-bar
// items among them ("IsMDCEItem") for their properties, with the document in their inputs.
#include "MessageBar.h"

#include "core/Host.h"

#include <TarvCabHFT.h>
#include <TarvCommands.h>

namespace tarv::host::view {
namespace {

template <class F> F Cmd(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("TarvViewUserInterface")->Hft(), n);
}
template <class F> F Cab(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("HxExtra")->Hft(), n);
}

} // namespace

std::vector<MessageBarItem> AskMessageBar(TarvPDDoc doc) {
    namespace C = TarvCommands;
    namespace E = TarvCabEntry;
    std::vector<MessageBarItem> items;
    for (const std::string& type : RegisteredCommandTypes()) {
        const TarvAtom atom = Host::Get().Atom(type);
        AskCommandTypes(atom);
        TarvCommand command = Cmd<C::FindGlobalProc>(C::kFindGlobal)(atom);
        if (!command) continue;
        TarvCab inputs = Cab<E::NewProc>(E::kNew)();
        Cab<E::PutPointerProc>(E::kPutPointer)(inputs, "PDDoc", "PDDoc", doc, nullptr);
        Cmd<C::SetCabProc>(C::kSetInputs)(command, inputs);
        Cab<E::DestroyProc>(E::kDestroy)(inputs);
        TarvCab props = Cab<E::NewProc>(E::kNew)();
        Cmd<C::SetCabProc>(C::kGetProps)(command, props);
        if (Cab<E::GetBoolProc>(E::kGetBool)(props, "IsMDCEItem", 0)) {
            MessageBarItem item;
            item.command = type;
            item.active = Cab<E::GetBoolProc>(E::kGetBool)(props, "MDCE:Active", 0) != 0;
            const TarvAtom bar = Cab<E::GetAtomProc>(E::kGetAtom)(props, "MDCE:ToolBar", kTarvNullAtom);
            if (const char* name = bar != kTarvNullAtom ? Host::Get().AtomName(bar) : nullptr) item.toolBar = name;
            items.push_back(item);
        }
        Cab<E::DestroyProc>(E::kDestroy)(props);
    }
    return items;
}

} // namespace tarv::host::view
