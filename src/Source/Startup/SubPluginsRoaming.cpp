#include "SubPluginsRoaming.h"

#include "WalletFileSys.h"

RoamingCredentialHook gRoamingCredentialHook = nullptr;
void RoamingCredentialHookProc() {}

namespace ArcotCrypto {
namespace {

ArcotGlobalWalletStore* gStore = nullptr;
bool gLoaded = false;

} // namespace

ArcotGlobalWalletStoreImpl::ArcotGlobalWalletStoreImpl(bool withoutLoading) {
    if (!withoutLoading) LoadWallets();
}

void ArcotGlobalWalletStoreImpl::LoadWallets() {
    loaded_ = true;
}

ArcotGlobalWalletStore::ArcotGlobalWalletStore(bool withoutLoading)
    : impl_(std::make_unique<ArcotGlobalWalletStoreImpl>(withoutLoading)) {}

ArcotGlobalWalletStore::ArcotGlobalWalletStore(const ArcotGlobalWalletStore& from, bool load)
    : impl_(std::make_unique<ArcotGlobalWalletStoreImpl>(*from.impl_)) {
    if (load) impl_->LoadWallets();
}

ArcotGlobalWalletStore* ArcotGlobalWalletStore::Get(bool force, bool withoutLoading) {
    if (!gStore) {
        gStore = new ArcotGlobalWalletStore(withoutLoading);
        gLoaded = !withoutLoading;
    } else if (force || (!withoutLoading && !gLoaded)) {
        auto* next = new ArcotGlobalWalletStore(*gStore, true);
        delete gStore;
        gStore = next;
        gLoaded = true;
    }
    return gStore;
}

bool ArcotGlobalWalletStore::WalletsLoaded() {
    return gLoaded;
}

void ArcotGlobalWalletStore::Reset() {
    delete gStore;
    gStore = nullptr;
    gLoaded = false;
}

ArcotTqrvCredentialDB& ArcotTqrvCredentialDB::Get() {
    static ArcotTqrvCredentialDB db;
    return db;
}

} // namespace ArcotCrypto

RCCredential2DB::RCCredential2DB()
    : impl_(*this, protector_), accounts_((ArcotCrypto::SetWalletFileSysAccessor(&CWalletFileSys::Instance),
                                           ArcotCrypto::ArcotGlobalWalletStore::Get(false, true),
                                           ArcotCrypto::ArcotTqrvCredentialDB::Get())) {
    accounts_.SetProtector(&protector_);
}

RCCredential2DB::~RCCredential2DB() {
    if (accounts_.Protector() == &protector_) accounts_.SetProtector(nullptr);
}
