/*
 * Passes the ID data of a setting on to a wallet store that can be exchanged. No store is set at
 * the start, so one, such as the bridge store, must be registered before a setting can be applied.
 */
#include "RizOre/State/ArcotIDImport.h"

#include "WalletStoreAccess.h"

namespace {
IArcotWalletStore* gStore = nullptr;

struct BridgeWalletStore : IArcotWalletStore {
    int32_t AddWallet(const std::string& bytes, const std::string& user, const std::string& domain,
                      bool remember) override {
        return AddImportedArcotWallet(bytes, user, domain, remember);
    }
};
} // namespace

IArcotWalletStore& BridgeArcotWalletStore() {
    static BridgeWalletStore store;
    return store;
}

IArcotWalletStore* GetArcotWalletStore() {
    return gStore;
}

IArcotWalletStore* SetArcotWalletStore(IArcotWalletStore* store) {
    IArcotWalletStore* old = gStore;
    gStore = store;
    return old;
}

bool ApplyArcotIDSetting(IArcotIDSetting& setting) {
    std::string data;
    if (!setting.GetArcotIDData(data)) return false;
    bool remember = true;
    // A failed read may have changed the value, so the default is set again.
    if (!setting.GetRememberID(remember)) remember = true;
    IArcotWalletStore* store = GetArcotWalletStore();
    if (!store) return false;
    // The store's nonzero answer means success.
    return store->AddWallet(data, std::string(), std::string(), remember) != 0;
}
