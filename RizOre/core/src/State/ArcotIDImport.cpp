#include "RizOre/ArcotIDImport.h"

namespace {
IArcotWalletStore* gStore = nullptr;
} // namespace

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
    if (!setting.GetRememberID(remember)) remember = true;
    IArcotWalletStore* store = GetArcotWalletStore();
    if (!store) return false;
    return store->AddWallet(data, std::string(), std::string(), remember) != 0;
}
