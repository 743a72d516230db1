// The certificate-security crypt handler's blocks and the document-author trust handler.  Their
// procedures belong to the signature layer; until it supplies them each answers 0.
#include "SecurityHandler.h"

#include "HostFrame.h"
#include "HostMemory.h"

#include <TarvCoreToolHFT.h>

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

template <class T> T* Block() {
    return static_cast<T*>(MemCallocOrThrow(1, sizeof(T)));
}

} // namespace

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
                for (TarvProc& p : ext1->procs)
                    p = Stub();
                ext2 = Block<TarvCryptHandlerExt2>();
                ext2->size = sizeof(TarvCryptHandlerExt2);
                for (TarvCallback& cb : ext2->callbacks)
                    cb = HostCallback(Stub());
                main = Block<TarvCryptHandlerRec>();
                main->size = sizeof(TarvCryptHandlerRec);
                for (TarvProc TarvCryptHandlerRec::*p :
                     {&TarvCryptHandlerRec::proc16, &TarvCryptHandlerRec::proc24,
                      &TarvCryptHandlerRec::proc32, &TarvCryptHandlerRec::proc40,
                      &TarvCryptHandlerRec::proc44, &TarvCryptHandlerRec::proc48,
                      &TarvCryptHandlerRec::proc52, &TarvCryptHandlerRec::proc56,
                      &TarvCryptHandlerRec::proc60, &TarvCryptHandlerRec::proc64,
                      &TarvCryptHandlerRec::proc76, &TarvCryptHandlerRec::proc84,
                      &TarvCryptHandlerRec::proc88, &TarvCryptHandlerRec::proc92,
                      &TarvCryptHandlerRec::proc96, &TarvCryptHandlerRec::proc100})
                    main->*p = Stub();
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

bool RegisterDocAuthorTrustHandler() {
    if (HandlerFlags().trustHandlerRegistered) return true;
    static TarvTrustHandlerRec record{};
    record.size = sizeof record;
    for (TarvCallback& cb : record.callbacks)
        cb = HostCallback(reinterpret_cast<TarvProc>(&DocAuthorTrust_NotAvailable));
    HostEntry<TarvTrustHandlers::RegisterProc>(gCoreToolHFT, TarvTrustHandlers::kRegister)(
        "ORVQ_DocAuthorBasedTrustHandler", &record);
    HandlerFlags().trustHandlerRegistered = 1;
    return true;
}
