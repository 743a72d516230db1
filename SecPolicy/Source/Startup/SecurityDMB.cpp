// "SecurityDMB", the document-message-bar item of secured documents: a command type whose
// commands do nothing when run and describe the document's security in their properties.
#include "SecPolicyGlobals.h"

#include "PolicyCabs.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvCommands.h>
#include <TarvCryptDocHFT.h>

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
    Borrowed data(CommandCab(cmd, 3));
    if (!data.cab.HasKey("Params")) {
        CHxCab fresh;
        fresh.EnsureCab();
        data.cab.PutCab("Params", fresh.Cab());
        fresh.Detach();
    }
    return SubCab(data.cab, "Params");
}

extern "C" TarvBool32 DMBAvailable(TarvCommandHandlerRec*) { return 1; }
extern "C" void DMBNothing(TarvCommandHandlerRec*) {}
extern "C" void DMBTypeAsked(TarvCommandHandlerRec*, TarvAtom) {}
extern "C" void DMBCommandNothing(TarvCommand) {}

extern "C" void SecurityDMB_SetParams(TarvCommand cmd, TarvCab given) {
    try {
        HX_HOST_CALL(kModule, [&] {
            Borrowed params(ParamsOf(cmd));
            params.cab.MakeEmpty(false);
            if (given) CopyEntries(Borrowed(given).cab, params.cab);
            Borrowed(CommandCab(cmd, 3)).cab.RemoveKey("ParamsDesc");
            return 0;
        }());
    } catch (...) {
    }
}

extern "C" void SecurityDMB_GetParams(TarvCommand cmd, TarvCab out) {
    try {
        HX_HOST_CALL(kModule, [&] {
            Borrowed o(out);
            o.cab.MakeEmpty(false);
            CopyEntries(Borrowed(ParamsOf(cmd)).cab, o.cab);
            return 0;
        }());
    } catch (...) {
    }
}

extern "C" void SecurityDMB_GetProps(TarvCommand cmd, TarvCab out) {
    try {
        HX_HOST_CALL(kModule, [&] {
            Borrowed props(out);
            props.cab.PutBool("CanBatch", false);
            props.cab.PutBool("CanShowDialog", false);
            props.cab.PutBool("CanDescribeParams", false);
            props.cab.PutBool("IsMDCEItem", true);
            props.cab.PutInt("MDCE:Priority", 0x60001);
            props.cab.PutAtom("MDCE:ToolBar", Globals() ? Globals()->dmbToolBar : 0);
            auto* doc = static_cast<TarvPDDoc>(HostEntry<TarvCabEntry::GetPointerProc>(
                gHxExtraHFT, TarvCabEntry::kGetPointer)(CommandCab(cmd, 2), "PDDoc", "PDDoc"));
            bool active = false;
            if (doc)
                active = HostEntry<TarvPDSecurity::GetCryptHandlerProc>(
                             gPDModelHFT, TarvPDSecurity::kGetCryptHandler)(doc) != kTarvNullAtom;
            props.cab.PutBool("MDCE:Active", active);
            return 0;
        }());
    } catch (...) {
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
    r->typeAsked = P(&DMBTypeAsked);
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
