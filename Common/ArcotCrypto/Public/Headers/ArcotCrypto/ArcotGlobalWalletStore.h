// The process-wide set of the user's ArcotID wallets: read from the wallet folders, filtered
// by card attributes, added to when a server delivers an ArcotID (replacing older copies of
// it) and removed with their files.  A wallet that leaves the store (removed, replaced, a
// reload) stays valid until the current store is reset at the plug-in's end.
#pragma once
#include "ArcotCrypto/ArcotWallet.h"

#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include <list>
#include <memory>
#include <vector>

namespace ArcotCrypto {

class IWalletFolder;

class ArcotGlobalWalletStoreImpl : public HxUtil::CBase {
public:
    using Wallets = std::list<ArcotWallet*>;

    explicit ArcotGlobalWalletStoreImpl(bool noLoad);
    // Reads the files again and takes over the older store's wallets that have no file.
    explicit ArcotGlobalWalletStoreImpl(ArcotGlobalWalletStoreImpl& older);
    ArcotGlobalWalletStoreImpl(const ArcotGlobalWalletStoreImpl&) = delete;
    ArcotGlobalWalletStoreImpl& operator=(const ArcotGlobalWalletStoreImpl&) = delete;
    virtual ~ArcotGlobalWalletStoreImpl() = default;

    virtual ArcotWallet* AddWallet(const HxUtil::CMemBlob& der, const HxUtil::STLBasicString& userId,
                                   const HxUtil::STLBasicString& domain, bool save);
    virtual bool RemoveWallet(ArcotWallet* wallet);
    virtual unsigned GetWalletCount() const { return static_cast<unsigned>(wallets_.size()); }
    virtual HxUtil::CIterator<ArcotWallet*> WalletsBegin();
    virtual HxUtil::CIterator<ArcotWallet*> WalletsEnd();

private:
    void LoadWallets();
    static void AddFolderTree(std::unique_ptr<IWalletFolder> folder,
                              std::vector<std::unique_ptr<IWalletFolder>>& folders);
    // Gives a new wallet whose derived file name another kept wallet's file has a free name
    // beside it ("_2", "_3", ...), so that saving it does not overwrite that wallet.
    void AvoidOthersFile(ArcotWallet& wallet, const char* suffix, const std::vector<ArcotWallet*>& replaced) const;
    // Erases the wallet from the list, its file kept; false when it was not there.
    bool Forget(ArcotWallet* wallet);

    Wallets wallets_;
};

class ArcotGlobalWalletStore : public HxUtil::CBase {
public:
    // Selects wallets by attributes of their first card ("principal": the display name);
    // values ignore ASCII case, and a wallet without the attribute passes.
    class predCompareAttributes {
    public:
        void AddAttribute(const HxUtil::IConstText& name, const HxUtil::IConstText& value);
        bool operator()(ArcotWallet* wallet) const;

    private:
        std::vector<HxUtil::CText> names_, values_;
    };
    using FilteredIterator = HxUtil::CIterator_if<ArcotWallet*, predCompareAttributes>;

    explicit ArcotGlobalWalletStore(bool noLoad) : impl_(std::make_unique<ArcotGlobalWalletStoreImpl>(noLoad)) {}
    // A reloaded store made from the current one.
    explicit ArcotGlobalWalletStore(ArcotGlobalWalletStore& current)
        : impl_(std::make_unique<ArcotGlobalWalletStoreImpl>(*current.impl_)) {}
    virtual ~ArcotGlobalWalletStore() = default;

    // The new wallet (the store's), or null when the bytes hold no card.  Parse errors pass,
    // and an older copy whose first card's certificate starts later raises 0x1500000F; in
    // these cases nothing changed.
    virtual ArcotWallet* AddWallet(const HxUtil::CMemBlob& der, const HxUtil::STLBasicString& userId,
                                   const HxUtil::STLBasicString& domain, bool save) {
        return impl_->AddWallet(der, userId, domain, save);
    }
    // Deletes the wallet's file; false when the wallet was not in the store.
    virtual bool RemoveWallet(ArcotWallet* wallet) { return impl_->RemoveWallet(wallet); }
    virtual unsigned GetWalletCount() const { return impl_->GetWalletCount(); }
    virtual HxUtil::CIterator<ArcotWallet*> WalletsBegin() { return impl_->WalletsBegin(); }
    virtual HxUtil::CIterator<ArcotWallet*> WalletsEnd() { return impl_->WalletsEnd(); }

    // The lower-cased registrable part of a host or domain name.
    static HxUtil::CMemBlob GetDomain(const HxUtil::STLBasicString& name);

    // The wallets that pass the filter, in store order.
    std::vector<ArcotWallet*> Find(const predCompareAttributes& filter);

private:
    std::unique_ptr<ArcotGlobalWalletStoreImpl> impl_;
};

// The rules of the one current store: made unloaded or loaded on first use, reloaded when asked
// or when a loaded one is wanted for the first time (a failed reload keeps the old store).
class GlobalWalletStoreSlot {
public:
    ArcotGlobalWalletStore* Get(bool reload, bool noLoad);
    bool WalletsLoaded() const { return walletsLoaded_; }
    // Destroys the current store and every wallet a store made (the plug-in's end).
    void Reset();

private:
    ArcotGlobalWalletStore* current_ = nullptr;
    bool walletsLoaded_ = false;
};

// The process's current store, through the accessor the host bridge installs (null before).
ArcotGlobalWalletStore* GetGlobalWalletStore(bool reload, bool noLoad);
void SetGlobalWalletStoreAccessor(ArcotGlobalWalletStore* (*accessor)(bool reload, bool noLoad));

} // namespace ArcotCrypto
