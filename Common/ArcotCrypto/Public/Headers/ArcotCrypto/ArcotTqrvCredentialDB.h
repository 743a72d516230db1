// The roaming accounts opened with an ArcotID, kept inside the wallets of the global wallet
// store.  An account's ID is the wallet's display name, a line feed and the account's
// principal; every change is written to the wallet's file at once, and a stored assertion is
// encrypted by the protector the roaming-account database lends.
#pragma once
#include "ArcotCrypto/ArcotWallet.h"

#include <RC/CredentialDB.h>

#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>

#include <memory>

namespace ArcotCrypto {

using AccountID = RC::AccountID;
using AccountRecord = RC::CredentialDB::AccountInfo;
using SAMLProtector = RC::CredentialDB::SAMLProtector;

class ArcotTqrvCredentialDBImpl : public HxUtil::CBase {
public:
    virtual ~ArcotTqrvCredentialDBImpl() = default;
    virtual void EnumerateAccountIDs(RC::CredentialDB::IDSink& ids);
    virtual bool GetAccount(const AccountID& id, AccountRecord& out);
    virtual void UpdateAccount(const AccountID& id, const AccountRecord& r);
    virtual void RemoveAccount(const AccountID& id);
    virtual void GetCertificates(const AccountID& id, RC::CredentialDB::CertSink& certs);
    virtual void AddCertificate(const AccountID& id, const HxCrypt::CCert& cert);
    virtual void RemoveCertificate(const AccountID& id, const HxCrypt::CCert& cert);
    virtual HxUtil::CMemBlob GetSAMLAssertion(const AccountID& id);
    virtual void SetSAMLAssertion(const AccountID& id, const HxUtil::IConstMem& assertion);
    virtual void SetSAMLProtector(SAMLProtector* protector) { samlProtector_ = protector; }
    virtual bool StoreAccount(AccountID& id, const AccountRecord& r) { return Adopt(id, r) != nullptr; }
    // StoreAccount answering the wallet that took the account, or null.
    ArcotWallet* Adopt(AccountID& id, const AccountRecord& r);

    SAMLProtector* Protector() const { return samlProtector_; }

private:
    // The first wallet of the ID's display name, and the ID's principal; null for none.
    ArcotWalletImpl* FindWallet(const AccountID& id, AccountID& principal) const;

    SAMLProtector* samlProtector_ = nullptr;
};

class ArcotTqrvCredentialDB : public HxUtil::CBase {
public:
    ArcotTqrvCredentialDB() : impl_(std::make_unique<ArcotTqrvCredentialDBImpl>()) {}
    virtual ~ArcotTqrvCredentialDB() = default;

    virtual void EnumerateAccountIDs(RC::CredentialDB::IDSink& ids) { impl_->EnumerateAccountIDs(ids); }
    // False (the record unchanged) without that wallet or account.
    virtual bool GetAccount(const AccountID& id, AccountRecord& out) { return impl_->GetAccount(id, out); }
    virtual void UpdateAccount(const AccountID& id, const AccountRecord& r) { impl_->UpdateAccount(id, r); }
    virtual void RemoveAccount(const AccountID& id) { impl_->RemoveAccount(id); }
    virtual void GetCertificates(const AccountID& id, RC::CredentialDB::CertSink& certs) {
        impl_->GetCertificates(id, certs);
    }
    virtual void AddCertificate(const AccountID& id, const HxCrypt::CCert& cert) { impl_->AddCertificate(id, cert); }
    virtual void RemoveCertificate(const AccountID& id, const HxCrypt::CCert& cert) {
        impl_->RemoveCertificate(id, cert);
    }
    // The assertion in the clear; empty without one or without a protector.
    virtual HxUtil::CMemBlob GetSAMLAssertion(const AccountID& id) { return impl_->GetSAMLAssertion(id); }
    // Empty bytes clear the stored assertion; nothing without a protector.
    virtual void SetSAMLAssertion(const AccountID& id, const HxUtil::IConstMem& assertion) {
        impl_->SetSAMLAssertion(id, assertion);
    }
    // Not owned.
    virtual void SetSAMLProtector(SAMLProtector* protector) { impl_->SetSAMLProtector(protector); }
    // Stores a record of an ArcotID login in the wallet that made it (by its "userid" or, for
    // a user name with "  (", its display name); the ID becomes the wallet account's.  False
    // for another mechanism or without such a wallet.
    virtual bool StoreAccount(AccountID& id, const AccountRecord& r) { return impl_->StoreAccount(id, r); }
    // StoreAccount for the roaming-account database: the wallet that took the account, or null
    // (the ID then unchanged).
    ArcotWallet* AdoptAccount(AccountID& id, const AccountRecord& r) { return impl_->Adopt(id, r); }

    ArcotTqrvCredentialDBImpl& Impl() { return *impl_; }

private:
    std::unique_ptr<ArcotTqrvCredentialDBImpl> impl_;
};

} // namespace ArcotCrypto
