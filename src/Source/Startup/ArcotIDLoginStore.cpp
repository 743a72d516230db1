// The wallets the ArcotID login signs with: the process's current wallet store.
#include "SubPluginsRoaming.h"
#include "WalletStoreAccess.h"

#include <HxAuth/ArcotID.h>

namespace {

using ArcotCrypto::ArcotGlobalWalletStore;
using ArcotCrypto::ArcotWallet;

class LoginWalletStore : public HxAuth::IArcotIDWalletStore {
public:
    HxAuth::WalletList Wallets(bool reload) override {
        HxAuth::WalletList wallets;
        for (ArcotWallet* w : GetGlobalWalletStore(reload, false)->Find({}))
            wallets.push_back(w);
        return wallets;
    }
    ArcotWallet* AddWallet(const HxUtil::CMemBlob& der, const HxUtil::STLBasicString& userId,
                           const HxUtil::STLBasicString& domain, bool save) override {
        return GetGlobalWalletStore(false, false)->AddWallet(der, userId, domain, save);
    }
    HxUtil::CMemBlob GetDomain(const HxUtil::STLBasicString& host) override {
        return ArcotGlobalWalletStore::GetDomain(host);
    }
    bool Matches(ArcotWallet* wallet, const HxAuth::TextList& names,
                 const HxAuth::TextList& values) override {
        ArcotGlobalWalletStore::predCompareAttributes filter;
        for (size_t i = 0; i < names.size() && i < values.size(); ++i)
            filter.AddAttribute(names[i], values[i]);
        return filter(wallet);
    }
};

} // namespace

void InstallArcotIDLoginStore() {
    static LoginWalletStore store;
    HxAuth::SetArcotIDWalletStore(&store);
}
