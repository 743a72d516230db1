// The trusted identities: in the host-preferences back end they are the certificate entries
// of the trusted-identity address book, read and written in the layout of the book's FDF
// contacts data sets ("Certs", "CMS", "Trust", "Policy"); in the file one "Identity" each.
#pragma once
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

#include "CHxCab.h"

#include <HxUtil/MemBlob.h>

#include <string>
#include <vector>

// What the trusted identities ask of the address book.
class ITrustedIdentityBook {
public:
    struct Entry {
        std::string id;
        int32_t type = 0; // 1: a certificate
        int32_t trust = 0;
    };
    virtual ~ITrustedIdentityBook() = default;
    virtual std::vector<Entry> Entries() = 0;
    // The entry as an FDF contacts data set; an empty holder when it exports nothing.
    virtual CHxCab ExportEntry(const std::string& id) = 0;
    // The id of the certificate entry of that certificate (matched by digest); empty if none.
    virtual std::string FindCertificate(const HxUtil::CMemBlob& der) = 0;
    virtual void RemoveEntry(const std::string& id) = 0;
    // Adds the certificate der without asking, with the trust and policy of the contact data
    // set contact ("Trust" > "0", "Policy" > "0"), taken as they are.  The bytes are read where
    // they are: a large certificate is not copied into a cabinet on its way to the book.
    virtual void ImportCertificate(const HxUtil::IConstMem& der, const CHxCab& contact) = 0;
};

// Where the book comes from: one use ends with release.  Without a source the signature
// layer's address book is used, when it offers these operations.
struct TrustedIdentityBookSource {
    ITrustedIdentityBook* (*acquire)() = nullptr;
    void (*release)() = nullptr;
};
TrustedIdentityBookSource SetTrustedIdentityBookSource(TrustedIdentityBookSource source);

// The ten trusts as the book's trust integer under "0" of the "Trust" cabinet.
class CabTrustSettings : public CabSetting {
public:
    explicit CabTrustSettings(IContainerSetting& identity) : CabSetting("0"), identity(identity) {}
    // 0x20 and the bits of the trusts that are set and true.
    int32_t composeTrustFlags();
    // Every trust set, true when its bit is.
    void applyTrustFlags(int32_t flags);
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    void load(CHxCab& parent) override;

    IContainerSetting& identity;
};

class CabTrustedIdentity : public ITrustedIdentity, public CabSetting {
public:
    explicit CabTrustedIdentity(const std::string& key);
};
class XMLTrustedIdentity : public ITrustedIdentity, public XMLTag {
public:
    explicit XMLTrustedIdentity(const std::string& name);
};

// Loads the book's certificate entries trusted for signatures (bit 0x20, but not exactly
// 0x68); saves each element with certificate bytes by its state: a replace or delete removes
// the entry of its certificate, an add or replace imports it.
class CabTrustedIdentityArray : public TypedArraySetting<ITrustedIdentity>, public CabKey {
public:
    explicit CabTrustedIdentityArray(const std::string& key) : CabKey(8, key) {}
    ISettingsValue* appendNew() override;
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    void load(CHxCab& parent) override;
};
