// The signing-server accounts an ArcotID wallet keeps in its first card ("TqrvAccounts"), and
// their SAML login data ("TqrvAccountSAML"), whose assertion is stored only as the protector
// encrypted it.  Records are keyed by a principal, compared byte for byte.
#pragma once
#include <RC/CredentialDB.h>

#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include <memory>
#include <vector>

namespace ArcotCrypto {

class TqrvAccount : public HxUtil::CBase {
public:
    TqrvAccount() = default;
    // One record's complete DER: 0x1500000E without a server URL, 0x1500000D without a
    // certificate, the decoder's error for a malformed one.
    explicit TqrvAccount(const HxUtil::CMemBlob& der);
    TqrvAccount(const TqrvAccount& other);
    virtual ~TqrvAccount() = default;
    // Appends the record's elements to outer; returns it flattened.
    virtual BER::CEncoderRef Encode(BER::CSequenceEncoder& outer) const;

    HxUtil::STLBasicString principal;
    HxUtil::CText serverURL;
    HxUtil::CText friendlyName;
    std::vector<std::unique_ptr<HxCrypt::CCert>> certificates;
};

class TqrvSamlInfo : public HxUtil::CBase {
public:
    explicit TqrvSamlInfo(const HxUtil::CMemBlob& der);
    explicit TqrvSamlInfo(const HxUtil::STLBasicString& principal) : principal(principal) {}
    TqrvSamlInfo(const TqrvSamlInfo&) = default;
    TqrvSamlInfo& operator=(const TqrvSamlInfo&) = default;
    virtual ~TqrvSamlInfo() = default;
    virtual BER::CEncoderRef Encode(BER::CSequenceEncoder& outer) const;

    HxUtil::STLBasicString principal;
    HxUtil::CText assertionSource;
    HxUtil::CText assertionExpiration; // GeneralizedTime text
    HxUtil::CText nameValue, nameFormat, nameQualifier;
    HxUtil::CMemBlob encryptedAssertion, assertionIV;
};

class TqrvAccountList : public HxUtil::CBase {
public:
    using Principal = HxUtil::STLBasicString;
    using Record = RC::CredentialDB::AccountInfo;

    TqrvAccountList() = default;
    TqrvAccountList(const TqrvAccountList&) = delete;
    TqrvAccountList& operator=(const TqrvAccountList&) = delete;
    virtual ~TqrvAccountList() = default;

    virtual unsigned GetAccountCount() const {
        return static_cast<unsigned>(accountRecords.size());
    }
    // Every account's principal, in order, duplicates included.
    virtual void EnumeratePrincipals(HxUtil::IOutputIterator<Principal>& out) const;
    // The record of the account with the mechanism "Tqrv-ArcotID" and that user name; false
    // (the record unchanged) when there is none.
    virtual bool GetAccountRecord(const Principal& p, const HxUtil::IConstText& userName,
                                  Record& out) const;
    virtual bool UpdateFromRecord(const Principal& p, const Record& r);
    virtual bool RemoveAccount(const Principal& p);
    virtual void GetCertificates(const Principal& p,
                                 HxUtil::IOutputIterator<HxCrypt::CCert>& out) const;
    virtual bool AddCertificate(const Principal& p, const HxCrypt::CCert& cert);
    virtual bool RemoveCertificate(const Principal& p, const HxCrypt::CCert& cert);
    virtual bool GetSAMLBlobs(const Principal& p, HxUtil::CMemBlob& encrypted,
                              HxUtil::CMemBlob& iv) const;
    virtual bool SetSAMLBlobs(const Principal& p, const HxUtil::IConstMem& encrypted,
                              const HxUtil::IConstMem& iv);
    // The first account of that URL, one trailing "/" aside on both sides; null when none.
    virtual TqrvAccount* FindByServerURL(const HxUtil::IConstText& url);
    virtual void AddFromRecord(const Principal& p, const Record& r);

    // Accounts without certificates are left out: a wallet holding one would not read again.
    HxUtil::CMemBlob EncodeAccounts() const;
    HxUtil::CMemBlob EncodeSAMLRecords() const;
    // Append to the lists; account errors pass, a bad SAML record ends that list silently.
    void DecodeAccounts(const HxUtil::CMemBlob& der);
    void DecodeSAMLRecords(const HxUtil::CMemBlob& der);

    const std::vector<std::unique_ptr<TqrvAccount>>& Accounts() const { return accountRecords; }
    const std::vector<std::unique_ptr<TqrvSamlInfo>>& SamlRecords() const { return samlRecords; }

private:
    TqrvAccount* FindAccount(const Principal& p) const;
    static TqrvSamlInfo SamlFrom(const Principal& p, const Record& r);

    std::vector<std::unique_ptr<TqrvAccount>> accountRecords;
    std::vector<std::unique_ptr<TqrvSamlInfo>> samlRecords;
};

// A GeneralizedTime text as a time value, and back; false for a text that is none.
bool TimeFromGeneralized(const HxUtil::IConstText& text, HxUtil::CTime& out);
HxUtil::CText GeneralizedText(const HxUtil::CTime& time);

} // namespace ArcotCrypto
