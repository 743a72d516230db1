// The soft-token wallets as the plug-in's other layers reach them: the current wallet store
// and the wallets of imported ArcotID settings.
#pragma once
#include <ArcotCrypto/ArcotGlobalWalletStore.h>

#include <cstdint>
#include <string>

// The current wallet store (made unloaded or loaded on first use; reloaded when asked, or
// when a loaded one is first wanted).  The handler's start-up asks with (false, true): no
// wallet file is read until an ordinary use.
ArcotCrypto::ArcotGlobalWalletStore* GetGlobalWalletStore(bool reload, bool noLoad);
// Adds a wallet of an imported ArcotID setting to the current (loaded) store, saved when
// remembered: non-zero when the store took it; the store's errors pass.
int32_t AddImportedArcotWallet(const std::string& bytes, const std::string& user,
                               const std::string& domain, bool remember);
