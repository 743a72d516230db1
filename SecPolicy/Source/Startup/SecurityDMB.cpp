// "SecurityDMB", the document-message-bar item of secured documents: a command type whose
// commands do nothing when run and describe the document's security in their properties.
#include "SecPolicyGlobals.h"
#include "SecPolicyMenus.h"

#include "CaughtFailure.h"
#include "PolicyCabs.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "IconImages.h"

#include <TarvCommands.h>
#include <TarvCryptDocHFT.h>
#include <TarvUiMenusHFT.h>
#include <TarvViewsHFT.h>

#include "CHxText.h"
#include "StringTable.h"

namespace secpolicy {
namespace {

constexpr const char* kModule = "SecPolicy_miPI";
constexpr const char* kCommandName = "SecurityDMB";

template <class F> F Ui(unsigned n) {
    return HostEntry<F>(gTarvViewUserInterfaceHFT, n);
}

TarvCab CommandCab(TarvCommand cmd, int32_t which) {
    return Ui<TarvCommands::GetCabinetProc>(TarvCommands::kGetCabinet)(cmd, which);
}

// The command's "Params" cabinet (made when missing), borrowed.
TarvCab ParamsOf(TarvCommand cmd) {
    CHxCab data = CHxCab::Borrow(CommandCab(cmd, 3));
    if (!data.HasKey("Params")) {
        CHxCab fresh;
        fresh.EnsureCab();
        data.PutCab("Params", fresh.Handover());
    }
    return SubCab(data, "Params");
}

extern "C" TarvBool32 DMBAvailable(TarvCommandHandlerRec*) { return 1; }
extern "C" void DMBNothing(TarvCommandHandlerRec*) {}
extern "C" void DMBCommandNothing(TarvCommand) {}

extern "C" void SecurityDMB_SetParams(TarvCommand cmd, TarvCab given) {
    try {
        HX_HOST_CALL(kModule, [&] {
            CHxCab params = CHxCab::Borrow(ParamsOf(cmd));
            params.MakeEmpty(false);
            if (given) CopyEntries(CHxCab::Borrow(given), params);
            CHxCab::Borrow(CommandCab(cmd, 3)).RemoveKey("ParamsDesc");
            return 0;
        }());
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "copying the command's parameters");
    }
}

extern "C" void SecurityDMB_GetParams(TarvCommand cmd, TarvCab out) {
    try {
        HX_HOST_CALL(kModule, [&] {
            CHxCab o = CHxCab::Borrow(out);
            o.MakeEmpty(false);
            CopyEntries(CHxCab::Borrow(ParamsOf(cmd)), o);
            return 0;
        }());
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "copying the command's options");
    }
}

} // namespace

// Made once from the name and kept with the sub-plug-in's state.
TarvAtom SecurityDMBCommand_NameAtom() {
    SecPolicyGlobals& g = EnsureGlobals();
    if (g.dmbToolBar == 0 || g.dmbToolBar == 0xFFFF) g.dmbToolBar = HostAtom(kCommandName);
    return g.dmbToolBar;
}

// The button's procedures: the security panel of the active document, enabled when that
// document has security.
extern "C" void SecurityDMBCommand_ShowSecurityProps(TarvToolButton, void*) {
    SecPolicy_ShowDocSecurity();
}

extern "C" TarvBool32 SecurityDMBCommand_TestButton(TarvToolButton, void*) {
    return SecPolicy_CanShowDocSecurity() ? 1 : 0;
}

TarvAtom SecurityDMBCommand_GetToolBar() {
    SecPolicyGlobals& g = EnsureGlobals();
    if (!g.dmbToolBarHandle) {
        namespace X = TarvViewToolsEx;
        namespace T = TarvViewTools;
        CHxText label(static_cast<uint16_t>(StringTableNumber("IDS_SECUREDDOC_DMB_PROPS")));
        CHxText tip(static_cast<uint16_t>(StringTableNumber("IDS_SECUREDDOC_DMB_PROPS_TIP")));
        CHxText empty;
        empty.EnsureText();
        const char* name = HX_HOST_CALL(kModule, HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(
                                                     SecurityDMBCommand_NameAtom()));
        // A viewer that kept the bar from an earlier start has it already.
        if (TarvToolBar kept = HX_HOST_CALL(kModule, HostEntry<T::ToolBarByNameProc>(gTarvViewHFT, T::kToolBarByName)(name))) {
            g.dmbToolBarHandle = kept;
            return SecurityDMBCommand_NameAtom();
        }
        TarvToolBar bar = HX_HOST_CALL(kModule, HostEntry<X::NewTitledToolBarProc>(gTarvViewHFT, X::kNewTitledToolBar)(
                                                    name, empty.Text()));
        g.dmbToolBarHandle = bar;
        HX_HOST_CALL(kModule, [&] {
            TarvToolButton b = HostEntry<X::NewAtomButtonProc>(gTarvViewHFT, X::kNewAtomButton)(
                HostAtom("Qvkline:ShowSecurityProps"), 0, 1, 0);
            HostEntry<T::SetProcProc>(gTarvViewHFT, T::kSetExecuteProc)(
                b, reinterpret_cast<TarvCallback>(&SecurityDMBCommand_ShowSecurityProps), nullptr);
            HostEntry<T::SetProcProc>(gTarvViewHFT, X::kSetTestProc)(
                b, reinterpret_cast<TarvCallback>(&SecurityDMBCommand_TestButton), nullptr);
            HostEntry<T::SetButtonLabelProc>(gTarvViewHFT, T::kSetButtonLabel)(b, label.Text(), 800);
            int32_t n = 0;
            const char* bytes = tip.GetBytesRef(&n, TextEncoding::Viewer8Bit);
            const std::string tipBytes = bytes ? std::string(bytes, static_cast<size_t>(n)) : std::string();
            HostEntry<X::SetButtonTipProc>(gTarvViewHFT, X::kSetButtonTip)(b, tipBytes.c_str());
            HostEntry<X::SetButtonHelpKindProc>(gTarvViewHFT, X::kSetButtonHelpKind)(b, 3);
            HostEntry<T::AddButtonProc>(gTarvViewHFT, X::kAddButtonTo)(bar, b, 0, 0);
            return 0;
        }());
    }
    return SecurityDMBCommand_NameAtom();
}

extern "C" void SecurityDMBCommand_RegisterCommands(TarvCommandHandlerRec*, TarvAtom name) {
    try {
        HX_HOST_CALL(kModule, [&] {
            if (name != SecurityDMBCommand_NameAtom()) return 0;
            if (Ui<TarvCommands::FindGlobalProc>(TarvCommands::kFindGlobal)(name)) return 0;
            if (TarvCommand c = Ui<TarvCommands::NewProc>(TarvCommands::kNew)(name))
                Ui<TarvCommands::RegisterGlobalProc>(TarvCommands::kRegisterGlobal)(c);
            return 0;
        }());
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "registering the command");
    }
}

namespace {

extern "C" void SecurityDMB_GetProps(TarvCommand cmd, TarvCab out) {
    try {
        HX_HOST_CALL(kModule, [&] {
            CHxCab props = CHxCab::Borrow(out);
            props.PutBool("CanBatch", false);
            props.PutBool("CanShowDialog", false);
            props.PutBool("CanDescribeParams", false);
            props.PutBool("IsMDCEItem", true);
            CHxText name;
            name.EnsureText();
            Ui<TarvCommands::GetNameProc>(TarvCommands::kGetName)(cmd, name.Text());
            props.PutText("MDCE:Name", name.Text());
            props.PutInt("MDCE:Priority", 0x60001);
            if (TarvRtkIcon icon = LoadIconImage("A_Secure_Lg_N.png"))
                HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
                    out, "MDCE:Icon", "WyIcon", icon, nullptr);
            props.PutAtom("MDCE:ToolBar", SecurityDMBCommand_GetToolBar());
            auto* doc = static_cast<TarvPDDoc>(HostEntry<TarvCabEntry::GetPointerProc>(
                gHxExtraHFT, TarvCabEntry::kGetPointer)(CommandCab(cmd, 2), "PDDoc", "PDDoc"));
            bool active = false;
            if (doc)
                active = HostEntry<TarvPDSecurity::GetCryptHandlerProc>(
                             gPDModelHFT, TarvPDSecurity::kGetCryptHandler)(doc) != kTarvNullAtom;
            props.PutBool("MDCE:Active", active);
            if (doc) {
                CHxText description;
                description.EnsureText();
                HostEntry<TarvDocTool::DescribeSecurityProc>(gCoreToolHFT,
                                                             TarvDocTool::kDescribeSecurity)(
                    doc, 3, description.Text());
                props.PutText("MDCE:Description", description.Text());
            }
            return 0;
        }());
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "describing the command");
    }
}

extern "C" int32_t DMBThree(TarvCommand) { return 3; }
extern "C" int32_t DMBDone(TarvCommand) { return kTarvCommandDone; }
extern "C" int32_t DMBZero(TarvCommand) { return 0; }

template <class F> TarvProc P(F f) {
    return reinterpret_cast<TarvProc>(f);
}

void DestroyRecord(void* record) {
    delete static_cast<TarvCommandHandlerRec*>(record);
}

} // namespace

void SecPolicy_RegisterDMBCommand() {
    SecPolicyGlobals& g = EnsureGlobals();
    if (g.dmbRecord) return;
    auto* r = new TarvCommandHandlerRec{};
    g.dmbRecord = std::unique_ptr<void, void (*)(void*)>(r, &DestroyRecord);
    r->size = sizeof *r;
    r->available = P(&DMBAvailable);
    r->release = P(&DMBNothing);
    r->typeAsked = P(&SecurityDMBCommand_RegisterCommands);
    r->created = P(&DMBCommandNothing);
    r->destroyed = P(&DMBCommandNothing);
    r->setParams = P(&SecurityDMB_SetParams);
    r->getParams = P(&SecurityDMB_GetParams);
    r->getProps = P(&SecurityDMB_GetProps);
    r->showDialog = P(&DMBThree);
    r->run = P(&DMBDone);
    r->cancel = P(&DMBThree);
    r->reset = P(&DMBZero);
    HX_HOST_CALL(kModule, Ui<TarvCommands::RegisterTypeProc>(TarvCommands::kRegisterType)(
                              Atom(kCommandName), r));
}

} // namespace secpolicy
