// The certificate-security crypt handler's blocks and the document-author trust handler.  Their
// procedures belong to the signature layer (SetRizOreCryptProcs); until it supplies them each
// answers 0.
#include "SecurityHandler.h"

#include "HostFrame.h"
#include "HostMemory.h"

#include <TarvCoreToolHFT.h>

#include <utility>

namespace {

extern "C" int32_t CRizOreCrypt_NotAvailable() {
    return 0;
}
extern "C" int32_t DocAuthorTrust_NotAvailable() {
    return 0;
}

TarvProc Stub() {
    return reinterpret_cast<TarvProc>(&CRizOreCrypt_NotAvailable);
}

const RizOreCryptProcs* gProcs = nullptr;
const TarvProc* gTrustProcs = nullptr;

TarvProc Or(TarvProc p) {
    return p ? p : Stub();
}
TarvProc Main(int slot) {
    return gProcs ? Or(gProcs->main[slot]) : Stub();
}

template <class T> T* Block() {
    return static_cast<T*>(MemCallocOrThrow(1, sizeof(T)));
}

} // namespace

void SetRizOreCryptProcs(const RizOreCryptProcs* procs) {
    gProcs = procs;
}

void SetDocAuthorTrustProcs(const TarvProc* procs) {
    gTrustProcs = procs;
}

TarvCryptHandlerRec* BuildRizOreCryptHandler() {
    TarvCryptHandlerExt1* ext1 = nullptr;
    TarvCryptHandlerExt2* ext2 = nullptr;
    TarvCryptHandlerRec* main = nullptr;
    auto freeAll = [&] {
        if (ext2) {
            for (TarvCallback cb : ext2->callbacks)
                if (cb) WithHostFrame([&] { HostDestroyCallback(cb); }, [](uint32_t) {});
        }
        HostFree(main);
        HostFree(ext1);
        HostFree(ext2);
        main = nullptr;
    };
    try {
        WithHostFrame(
            [&] {
                ext1 = Block<TarvCryptHandlerExt1>();
                ext1->size = sizeof(TarvCryptHandlerExt1);
                for (int k = 0; k < 8; ++k)
                    ext1->procs[k] = gProcs ? Or(gProcs->batch[k]) : Stub();
                ext2 = Block<TarvCryptHandlerExt2>();
                ext2->size = sizeof(TarvCryptHandlerExt2);
                for (int k = 0; k < 2; ++k)
                    ext2->callbacks[k] = HostCallback(gProcs ? Or(gProcs->filter[k]) : Stub());
                main = Block<TarvCryptHandlerRec>();
                main->size = sizeof(TarvCryptHandlerRec);
                const std::pair<int, TarvProc TarvCryptHandlerRec::*> slots[] = {
                    {4, &TarvCryptHandlerRec::proc16},  {6, &TarvCryptHandlerRec::proc24},
                    {8, &TarvCryptHandlerRec::proc32},  {10, &TarvCryptHandlerRec::proc40},
                    {11, &TarvCryptHandlerRec::proc44}, {12, &TarvCryptHandlerRec::proc48},
                    {13, &TarvCryptHandlerRec::proc52}, {14, &TarvCryptHandlerRec::proc56},
                    {15, &TarvCryptHandlerRec::proc60}, {16, &TarvCryptHandlerRec::proc64},
                    {19, &TarvCryptHandlerRec::proc76}, {21, &TarvCryptHandlerRec::proc84},
                    {22, &TarvCryptHandlerRec::proc88}, {23, &TarvCryptHandlerRec::proc92},
                    {24, &TarvCryptHandlerRec::proc96}, {25, &TarvCryptHandlerRec::proc100}};
                for (auto [slot, p] : slots)
                    main->*p = Main(slot);
                main->ext1 = ext1;
                main->ext2 = ext2;
            },
            [&](uint32_t code) {
                freeAll();
                ThrowHostRaise(code, "CRizOreCrypt", 1574);
            });
    } catch (const asraise_error&) {
        throw;
    } catch (...) {
        freeAll();
        throw;
    }
    return main;
}

namespace {
constexpr const char* kDocAuthorTrustName = "ORVQ_DocAuthorBasedTrustHandler";
TarvTrustHandlerRec gTrustRecord{};
} // namespace

bool RegisterDocAuthorTrustHandler() {
    if (HandlerFlags().trustHandlerRegistered) return true;
    TarvTrustHandlerRec& record = gTrustRecord;
    record.size = sizeof record;
    for (int k = 0; k < 11; ++k) {
        TarvProc p =
            gTrustProcs ? gTrustProcs[k] : reinterpret_cast<TarvProc>(&DocAuthorTrust_NotAvailable);
        record.callbacks[k] = p ? HostCallback(p) : nullptr;
    }
    HostEntry<TarvTrustHandlers::RegisterProc>(gCoreToolHFT, TarvTrustHandlers::kRegister)(
        kDocAuthorTrustName, &record);
    HandlerFlags().trustHandlerRegistered = 1;
    return true;
}

void DocAuthorTrust_Unregister() {
    if (!HandlerFlags().trustHandlerRegistered) return;
    HandlerFlags().trustHandlerRegistered = 0;
    HostEntry<TarvTrustHandlers::UnregisterProc>(gCoreToolHFT, TarvTrustHandlers::kUnregister)(
        &gTrustRecord, kDocAuthorTrustName, 0);
    for (TarvCallback& cb : gTrustRecord.callbacks) {
        if (cb) HostDestroyCallback(cb);
        cb = nullptr;
    }
}
