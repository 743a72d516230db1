#include "SecurityHandler.h"

#include "CaughtFailure.h"
#include "CHxText.h"
#include "HostFrame.h"
#include "HostMemory.h"
#include "SecurityHandlerCSign.h"
#include "SubPluginsHost.h"
#include "TableExport.h"

#include "HxUtil/Exception.h"

#include <array>
#include <initializer_list>
#include <set>

namespace {

struct State {
    TarvSecurityHandlerRec* head = nullptr;
    SecurityHandlerFlags flags;
    bool withdrawalSuppressed = false;
    std::set<const TarvTelvorHandlerRec*> awaiting;   // registered for the broadcast, not yet asked
    std::set<const TarvTelvorHandlerRec*> handedOver; // held by the signature plug-in
    const TarvTelvorHandlerRec* seedRecord = nullptr; // the record with the seed-value slots
    TarvAtom cryptHandlerName = kTarvNullAtom;        // "Orvane.RizOre", made once
};

State& S() {
    static State s;
    return s;
}

bool OnList(const TarvSecurityHandlerRec* r) {
    for (auto* p = S().head; p; p = p->next)
        if (p == r) return true;
    return false;
}

void Unlink(TarvSecurityHandlerRec* r) {
    for (TarvSecurityHandlerRec** p = &S().head; *p; p = &(*p)->next)
        if (*p == r) {
            *p = r->next;
            r->next = nullptr;
            return;
        }
}

bool TelvorUsable() {
    return gTelvorHFT.hft && HostEntry<TarvSupport::HFTIsValidProc>(
                                 gTarvSupportHFT, TarvSupport::kHFTIsValid)(gTelvorHFT.hft) != 0;
}

// Withdraws the record from the signature plug-in (or from the pending broadcast), destroys its
// text and callbacks and frees it.  Host errors are swallowed.
void DestroyTelvorRecord(TarvSecurityHandlerRec& r) {
    TarvTelvorHandlerRec* t = r.telvor;
    if (!t) return;
    auto swallow = [](uint32_t) {};
    if (S().awaiting.erase(t)) {
        WithHostFrame(
            [&] {
                HostEntry<TarvViewNotify::UnregisterNamedProc>(gTarvViewHFT,
                                                               TarvViewNotify::kUnregisterNamed)(
                    kTarvLookingForHandlers, reinterpret_cast<TarvProc>(&AnswerLookingForHandlers),
                    t);
            },
            swallow);
    }
    if (S().handedOver.erase(t) && !S().withdrawalSuppressed && TelvorUsable()) {
        WithHostFrame(
            [&] {
                HostEntry<TarvTelvor::WithdrawHandlerProc>(gTelvorHFT,
                                                           TarvTelvor::kWithdrawHandler)(t);
            },
            swallow);
    }
    if (t->uiName) {
        try {
            CHxText::Adopt(t->uiName).Release(false);
        } catch (...) {
            LogCaughtFailure("SecurityHandler", __LINE__, "destroying the handler's name");
        }
    }
    size_t n = 0;
    const TelvorSlot* slots = TelvorSlots(&n);
    for (size_t i = 0; i < n; ++i)
        if (TarvCallback cb = t->*slots[i].field)
            WithHostFrame([&] { HostDestroyCallback(cb); }, swallow);
    if (S().seedRecord == t) {
        S().seedRecord = nullptr;
        S().flags.firstTelvorRecordMade = 0;
    }
    HostFree(t);
    r.telvor = nullptr;
}

void BuildTelvorRecord(TarvSecurityHandlerRec& r, bool signInvisible, bool docEncrypt) {
    auto* t = static_cast<TarvTelvorHandlerRec*>(MemCallocOrThrow(1, sizeof(TarvTelvorHandlerRec)));
    r.telvor = t;
    t->size = sizeof(TarvTelvorHandlerRec);
    const char* ui =
        TarvCallbackProc<TarvHandlerTextPropertyProc>(r.getTextProperty)(r.engine, "uiName", 0);
    CHxText text(ui ? ui : "", TextEncoding::PDFText);
    t->uiName = text.Handover();
    auto atom = TarvCallbackProc<TarvHandlerAtomPropertyProc>(r.getAtomProperty);
    t->nameAtom = atom(r.engine, "TelvorHandlerName");
    t->aliasAtom = atom(r.engine, "TelvorHandlerAlias");
    t->signInvisible = signInvisible;
    t->docEncrypt = docEncrypt;
    bool first = !S().flags.firstTelvorRecordMade;
    size_t n = 0;
    const TelvorSlot* slots = TelvorSlots(&n);
    HostCall("RizOreHFT", __LINE__, [&] {
        for (size_t i = 0; i < n; ++i)
            if (first || !slots[i].firstRecordOnly)
                t->*slots[i].field = HostCallback(slots[i].proc);
    });
    if (first) {
        S().flags.firstTelvorRecordMade = 1;
        S().seedRecord = t;
    }
    RegisterNamedNotification(kTarvLookingForHandlers, &AnswerLookingForHandlers, t, "RizOreHFT",
                              __LINE__);
    S().awaiting.insert(t);
}

TarvAtom CryptHandlerNameAtom() {
    TarvAtom& atom = S().cryptHandlerName;
    if (atom == kTarvNullAtom) atom = HX_HOST_CALL("RizOreHFT", HostAtom("Orvane.RizOre"));
    return atom;
}

void RegisterCryptHandler() {
    TarvCryptHandlerRec* main = BuildRizOreCryptHandler();
    if (!main) throw HxUtil::CErr("RizOreHFT", 354);
    CHxText uiName(static_cast<uint16_t>(1378));
    try {
        int32_t n = 0;
        const char* ui = uiName.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        const char* name = HX_HOST_CALL(
            "RizOreHFT", HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(
                             CryptHandlerNameAtom()));
        WithHostFrame(
            [&] {
                HostEntry<TarvCryptHandlers::RegisterProc>(
                    gPDModelHFT, TarvCryptHandlers::kRegister)(main, name, ui);
            },
            [](uint32_t) {});
    } catch (const asraise_error&) {
        // a host error while registering is not the registration's failure
    }
}

extern "C" uint32_t RizOreServiceNotAvailable() {
    return 0;
}

} // namespace

extern "C" TarvBool32 RegisterSecurityHandler(TarvExtensionID, TarvSecurityHandlerRec* r) {
    if (!r || !r->engine || !gTelvorHFT.hft) return 0;
    for (TarvCallback cb :
         {r->getBoolProperty, r->getAtomProperty, r->getTextProperty, r->getInt32Property,
          r->selectCredential, r->performOperation, r->isOperationAvailable})
        if (!cb) return 0;
    if (OnList(r)) return 0; // linking it again would make it its own successor
    r->next = S().head;
    S().head = r;
    bool built = false;
    try {
        auto boolProperty = TarvCallbackProc<TarvHandlerBoolPropertyProc>(r->getBoolProperty);
        bool signVisible = boolProperty(r->engine, "signVisible", 0) != 0;
        bool signInvisible = boolProperty(r->engine, "signInvisible", 0) != 0;
        bool docEncrypt = boolProperty(r->engine, "docEncrypt", 0) != 0;
        if (signVisible || signInvisible) {
            built = true;
            BuildTelvorRecord(*r, signInvisible, docEncrypt);
        }
        if (docEncrypt && !S().flags.cryptHandlerRegistered) {
            RegisterCryptHandler();
            S().flags.cryptHandlerRegistered = 1;
        }
        WithHostFrame([] { RegisterDocAuthorTrustHandler(); }, [](uint32_t) {});
        return 1;
    } catch (...) {
        // A half-built registration is undone: nothing keeps the record.
        Unlink(r);
        if (built) DestroyTelvorRecord(*r);
        return 0;
    }
}

extern "C" void UnregisterSecurityHandler(TarvSecurityHandlerRec* r) {
    if (!r) return;
    try {
        DestroyTelvorRecord(*r);
    } catch (...) {
        LogCaughtFailure("SecurityHandler", __LINE__, "unregistering the handler");
    }
    Unlink(r);
    // The author trust asks the handlers there are: it goes with the last of them.
    if (!S().head) WithHostFrame([] { DocAuthorTrust_Unregister(); }, [](uint32_t) {});
}

extern "C" void AnswerLookingForHandlers(void*, void* client) {
    auto* t = static_cast<TarvTelvorHandlerRec*>(client);
    try {
        UnregisterNamedNotification(kTarvLookingForHandlers, &AnswerLookingForHandlers, client,
                                    "RizOreHFT", __LINE__);
        S().awaiting.erase(t);
        HX_HOST_CALL("RizOreHFT", HostEntry<TarvTelvor::RegisterHandlerProc>(
                                      gTelvorHFT, TarvTelvor::kRegisterHandler)(gExtensionID, t));
        S().handedOver.insert(t);
    } catch (...) {
        LogCaughtFailure("SecurityHandler", __LINE__, "registering the handler");
    }
}

TarvSecurityHandlerRec* RegisteredSecurityHandlers() {
    return S().head;
}
SecurityHandlerFlags& HandlerFlags() {
    return S().flags;
}
void SetTelvorWithdrawalSuppressed(bool suppressed) {
    S().withdrawalSuppressed = suppressed;
}
bool TelvorRecordHandedOver(const TarvTelvorHandlerRec* record) {
    return S().handedOver.count(record) != 0;
}

namespace {
std::array<TarvProc, 27>& RizOreHFTEntryArray() {
    static auto entries = [] {
        std::array<TarvProc, 27> e{};
        e.fill(reinterpret_cast<TarvProc>(&RizOreServiceNotAvailable));
        e[TarvRizOre::kRegisterSecurityHandler - 1] =
            reinterpret_cast<TarvProc>(&RegisterSecurityHandler);
        e[TarvRizOre::kUnregisterSecurityHandler - 1] =
            reinterpret_cast<TarvProc>(&UnregisterSecurityHandler);
        return e;
    }();
    return entries;
}
} // namespace

const TarvProc* RizOreHFTEntries() {
    return RizOreHFTEntryArray().data();
}

void SetRizOreHFTEntry(unsigned n, TarvProc proc) {
    if (n > TarvRizOre::kUnregisterSecurityHandler && n <= 27 && proc)
        RizOreHFTEntryArray()[n - 1] = proc;
}

void ResetSecurityHandlerState() {
    S() = State{};
}
