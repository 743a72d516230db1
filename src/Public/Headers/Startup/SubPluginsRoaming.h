// What the default handler's start-up makes of the roaming credentials and the soft-token
// wallets: the process-wide wallet store and ArcotID account store, and the roaming-account
// database that the default handler's global object holds.
#pragma once
#include <ArcotCrypto/ArcotGlobalWalletStore.h>
#include <ArcotCrypto/ArcotTqrvCredentialDB.h>
#include <RC/CredentialDB.h>

#include "CSubPluginPrefs.h"
#include "WalletStoreAccess.h"

#include <cstdint>
#include <string>

// Destroys the current store, its wallets and the ArcotID account store (the handler's end;
// a plug-in that starts in a new host).
void ResetGlobalWalletStore();
// The process-wide ArcotID account store, made on first use; it lives until the reset above.
ArcotCrypto::ArcotTqrvCredentialDB* GetArcotAccountDB();
// The wallet file system and the wallet store reachable from the soft-token library.
void InstallWalletAccessors();
// The ArcotID login finds and adds its wallets in the current wallet store.
void InstallArcotIDLoginStore();
// Encrypts stored assertions with AES-256-CBC under a key of the user's own kept in the
// password lockbox (record "9E4C99D3-D35F-4d18-9AB6-30A45B3F5049"), made on the first
// encryption; declines while saving passwords is not allowed.
class LockboxSAMLProtector : public RC::CredentialDB::SAMLProtector {
public:
    static const char* const kKeyRecordName;
    void Encrypt(const HxUtil::IConstMem& plain, HxUtil::CMemBlob& cipher, HxUtil::CMemBlob& iv) override;
    HxUtil::CMemBlob Decrypt(const HxUtil::IConstMem& cipher, const HxUtil::IConstMem& iv) override;
};

// The roaming accounts kept in the handler's preferences, "QvkHandler:RCV2" / "Accounts";
// every change is written back and committed at once.
class RCCredentialDBImpl : public HxUtil::CBase, public RC::CredentialDB {
public:
    explicit RCCredentialDBImpl(SAMLProtector* protector) : protector_(protector) {}

    void EnumerateAccounts(IDSink& ids) override;
    bool GetAccount(const RC::AccountID& id, AccountInfo& info) override;
    void PutAccount(RC::AccountID& id, const AccountInfo& info) override;
    void RemoveAccount(const RC::AccountID& id) override;
    void GetCredentials(const RC::AccountID& id, CertSink& certs) override;
    void AddCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) override;
    void RemoveCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) override;
    HxUtil::CMemBlob GetSAMLAssertion(const RC::AccountID& id) override;
    void SetSAMLAssertion(const RC::AccountID& id, const HxUtil::IConstMem& assertion) override;
    // The section as the profile holds it now (a commit reads the file under the profile's
    // lock).
    void Reread() override;

private:
    SAMLProtector* protector_;
    CQvkHandlerPrefs prefs_;
};

// The database the handler hands to the roaming provider: the preference store, and the
// ArcotID account store for IDs that begin with "ar" and a line feed (it sees them without).
class RCCredential2DB : public HxUtil::CBase, public RC::CredentialDB {
public:
    static constexpr const char* kArcotPrefix = "ar\n";

    RCCredential2DB();
    ~RCCredential2DB() override;

    void EnumerateAccounts(IDSink& ids) override;
    bool GetAccount(const RC::AccountID& id, AccountInfo& info) override;
    void PutAccount(RC::AccountID& id, const AccountInfo& info) override;
    void RemoveAccount(const RC::AccountID& id) override;
    void GetCredentials(const RC::AccountID& id, CertSink& certs) override;
    void AddCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) override;
    void RemoveCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) override;
    HxUtil::CMemBlob GetSAMLAssertion(const RC::AccountID& id) override;
    void SetSAMLAssertion(const RC::AccountID& id, const HxUtil::IConstMem& assertion) override;
    void Reread() override { impl_.Reread(); }

    LockboxSAMLProtector& Protector() { return protector_; }
    ArcotCrypto::ArcotTqrvCredentialDB& ArcotAccounts() { return *accounts_; }

private:
    LockboxSAMLProtector protector_;
    RCCredentialDBImpl impl_;
    ArcotCrypto::ArcotTqrvCredentialDB* accounts_;
};

// The roaming-credential code's process-wide hook, set by the default handler's global
// object: the handler's account database (null without the global object).
using RoamingCredentialHook = RC::CredentialDB* (*)();
extern RoamingCredentialHook gRoamingCredentialHook;
RC::CredentialDB* RoamingCredentialHookProc();
