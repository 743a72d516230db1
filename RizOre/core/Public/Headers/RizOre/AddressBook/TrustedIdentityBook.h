// The trusted-identity settings over the user's address book: the certificate entries read as
// the book's FDF contacts data sets ("Certs", "Trust", "Policy") and such data sets merged back
// without asking, their trust taken as it is.
#pragma once
#include "RizOre/AddressBook/CQvkAddressBook.h"
#include "RizOre/Settings/TrustedIdentitySettings.h"

class CTrustedIdentityBook : public ITrustedIdentityBook {
public:
    explicit CTrustedIdentityBook(CQvkAddressBook& book) : book_(book) {}
    std::vector<Entry> Entries() override;
    CHxCab ExportEntry(const std::string& id) override;
    std::string FindCertificate(const HxUtil::CMemBlob& der) override;
    void RemoveEntry(const std::string& id) override;
    // The certificate is added with the trust "Trust" > "0" (0x20 without "Trust"); one the
    // book holds takes a trust with 0x20 and its usage becomes 1.  With 0x20 the entry's policy
    // is replaced by "Policy" > "0".
    void ImportCertificate(const HxUtil::IConstMem& der, const CHxCab& contact) override;

private:
    CQvkAddressBook& book_;
};

// Gives the trusted-identity settings the signature layer's address book.
void InstallTrustedIdentityBook();
