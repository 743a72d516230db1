// What the default handler's start-up makes of the roaming credentials and the soft-token
// wallets: the wallet store and the roaming-account singletons, and the credential database
// that the default handler's global object holds.
#pragma once
#include <memory>

namespace ArcotCrypto {

class ArcotGlobalWalletStoreImpl {
public:
    explicit ArcotGlobalWalletStoreImpl(bool withoutLoading);
    ArcotGlobalWalletStoreImpl(const ArcotGlobalWalletStoreImpl& other) = default;
    // Loads every wallet the wallet file system finds.
    void LoadWallets();
    bool Loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

class ArcotGlobalWalletStore {
public:
    // The singleton: made on first use (loading the wallets unless withoutLoading), and made
    // again from the existing one when force is set or when wallets are wanted and were not
    // loaded.
    static ArcotGlobalWalletStore* Get(bool force, bool withoutLoading);
    static bool WalletsLoaded();
    // Destroys the singleton (tests: a plug-in that starts in a new process).
    static void Reset();
    const ArcotGlobalWalletStoreImpl& Impl() const { return *impl_; }

private:
    explicit ArcotGlobalWalletStore(bool withoutLoading);
    ArcotGlobalWalletStore(const ArcotGlobalWalletStore& from, bool load);
    std::unique_ptr<ArcotGlobalWalletStoreImpl> impl_;
};

class ArcotTqrvCredentialDBImpl {
public:
    void SetProtector(void* protector) { protector_ = protector; }
    void* Protector() const { return protector_; }

private:
    void* protector_ = nullptr;
};

class ArcotTqrvCredentialDB {
public:
    static ArcotTqrvCredentialDB& Get();
    void SetProtector(void* protector) { impl_->SetProtector(protector); }
    void* Protector() const { return impl_->Protector(); }

private:
    ArcotTqrvCredentialDB() : impl_(std::make_unique<ArcotTqrvCredentialDBImpl>()) {}
    std::unique_ptr<ArcotTqrvCredentialDBImpl> impl_;
};

} // namespace ArcotCrypto

namespace RC {
class CredentialDB {
public:
    virtual ~CredentialDB() = default;
};
} // namespace RC

// Protects the assertions the roaming-credential code saves, with a key kept in the lockbox.
class LockboxSAMLProtector {};

class RCCredentialDBImpl {
public:
    RCCredentialDBImpl(RC::CredentialDB& owner, LockboxSAMLProtector& protector)
        : owner_(owner), protector_(protector) {}

private:
    RC::CredentialDB& owner_;
    LockboxSAMLProtector& protector_;
};

// The roaming-account database of the default handler.
class RCCredential2DB : public RC::CredentialDB {
public:
    RCCredential2DB();
    ~RCCredential2DB() override;
    LockboxSAMLProtector& Protector() { return protector_; }

private:
    LockboxSAMLProtector protector_;
    RCCredentialDBImpl impl_;
    ArcotCrypto::ArcotTqrvCredentialDB& accounts_;
};

// The roaming-credential code's process-wide hook, set by the default handler's global object.
using RoamingCredentialHook = void (*)();
extern RoamingCredentialHook gRoamingCredentialHook;
void RoamingCredentialHookProc();
