// Importing an ArcotID setting: its wallet goes to the user's soft-token wallet store.
#pragma once
#include <cstdint>
#include <string>

// What the import reads of an ArcotID setting of the settings tree.
class IArcotIDSetting {
public:
    virtual ~IArcotIDSetting() = default;
    // "ArcotIDData": the wallet's bytes; false when absent.
    virtual bool GetArcotIDData(std::string& bytes) = 0;
    // "RememberID"; false when absent.
    virtual bool GetRememberID(bool& remember) = 0;
};

// The soft-token wallet store.
class IArcotWalletStore {
public:
    virtual ~IArcotWalletStore() = default;
    // Adds the wallet from its bytes; non-zero when accepted.
    virtual int32_t AddWallet(const std::string& bytes, const std::string& user,
                              const std::string& domain, bool remember) = 0;
};

// The process-wide wallet store; null until one is installed.
IArcotWalletStore* GetArcotWalletStore();
// The store of the plug-in's soft-token wallets, which the next load of the wallet file lists.
IArcotWalletStore& BridgeArcotWalletStore();
// Installs the store (null: none); answers the earlier one.
IArcotWalletStore* SetArcotWalletStore(IArcotWalletStore* store);

// True when the store accepted the setting's wallet; false without wallet data, without a
// store or when the store refused it.  Remembering is on when "RememberID" is absent.
bool ApplyArcotIDSetting(IArcotIDSetting& setting);
