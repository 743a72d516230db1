// The roaming-account database's interface and its account record, shared by the handler's
// preference store of accounts and the ArcotID wallets, which keep the accounts opened with
// them.  The SAML assertion and the certificates of an account are not part of the record:
// they have operations of their own, and a stored assertion is encrypted by a protector.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/ConstMem.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>
#include <HxUtil/VirtualDestructor.h>

#include <memory>

namespace RC {

// An account's identifier: the caller's choice, a narrow string.
using AccountID = HxUtil::STLBasicString;

class CredentialDB : public HxUtil::VirtualDestructor {
public:
    struct SASLInfo {
        HxUtil::CText mechanism, userName;
    };
    struct SAMLNameID {
        HxUtil::CText value, format, qualifier;
    };
    struct SAMLAssertionInfo {
        HxUtil::CText source;
        HxUtil::CTime expiration;
    };

    // The stored account; copies are deep, an absent part stays absent.
    class AccountInfo {
    public:
        AccountInfo() = default;
        AccountInfo(const AccountInfo& other) { *this = other; }
        AccountInfo& operator=(const AccountInfo& other) {
            if (this == &other) return *this;
            serverURL = other.serverURL;
            friendlyName = other.friendlyName;
            sasl = other.sasl ? std::make_unique<SASLInfo>(*other.sasl) : nullptr;
            nameID = other.nameID;
            assertion = other.assertion ? std::make_unique<SAMLAssertionInfo>(*other.assertion)
                                        : nullptr;
            return *this;
        }
        void SetSASL(const HxUtil::IConstText& mechanism, const HxUtil::IConstText& userName) {
            sasl = std::make_unique<SASLInfo>(SASLInfo{mechanism, userName});
        }
        void SetAssertion(const HxUtil::IConstText& source, const HxUtil::CTime& expiration) {
            assertion = std::make_unique<SAMLAssertionInfo>(SAMLAssertionInfo{source, expiration});
        }

        HxUtil::CText serverURL;
        HxUtil::CText friendlyName;
        std::unique_ptr<SASLInfo> sasl;
        SAMLNameID nameID;
        std::unique_ptr<SAMLAssertionInfo> assertion;
    };

    // Encrypts stored assertions.  Owned by value by a database, never deleted through this
    // interface.
    class SAMLProtector : public HxUtil::CBase {
    public:
        // Fills the cipher text and the IV (passed in empty); both stay as they were when the
        // protector declines.
        virtual void Encrypt(const HxUtil::IConstMem& plain, HxUtil::CMemBlob& cipher,
                             HxUtil::CMemBlob& iv) = 0;
        // The plain bytes, empty when the protector declines.
        virtual HxUtil::CMemBlob Decrypt(const HxUtil::IConstMem& cipher,
                                         const HxUtil::IConstMem& iv) = 0;

    protected:
        SAMLProtector() = default;
        SAMLProtector(const SAMLProtector&) = default;
        SAMLProtector& operator=(const SAMLProtector&) = default;
        ~SAMLProtector() = default;
    };

    using IDSink = HxUtil::IOutputIterator<AccountID>;
    using CertSink = HxUtil::IOutputIterator<HxCrypt::CCert>;

    virtual void EnumerateAccounts(IDSink& ids) = 0;
    // False when there is no such account (the record is left alone).
    virtual bool GetAccount(const AccountID& id, AccountInfo& info) = 0;
    // The ID may be rewritten: the account then lives under the new one.
    virtual void PutAccount(AccountID& id, const AccountInfo& info) = 0;
    virtual void RemoveAccount(const AccountID& id) = 0;
    virtual void GetCredentials(const AccountID& id, CertSink& certs) = 0;
    virtual void AddCredential(const AccountID& id, const HxCrypt::CCert& cert) = 0;
    virtual void RemoveCredential(const AccountID& id, const HxCrypt::CCert& cert) = 0;
    // The plain assertion, empty when there is none or it cannot be read.
    virtual HxUtil::CMemBlob GetSAMLAssertion(const AccountID& id) = 0;
    // Empty bytes remove the stored assertion.
    virtual void SetSAMLAssertion(const AccountID& id, const HxUtil::IConstMem& assertion) = 0;
    // Takes in what other processes stored since this one read the database (a store shared
    // by processes); the others read their store afresh every time and need nothing.
    virtual void Reread() {}
};

} // namespace RC
