// What the viewer's Trust and Policy tabs ask of the user's trusted identities: a certificate's
// entry, the trust the identities grant a certificate reached through a chain, and the import
// of one contact.  Without one in place the address book cannot be had.
#pragma once
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class IViewerTrustedIdentities {
public:
    struct Entry {
        uint32_t trust = 0;                  // the address book's trust flags
        std::vector<std::string> policyOIDs; // the acceptable policies, dotted
        std::string policyName;              // the restriction's user-facing name
    };
    virtual ~IViewerTrustedIdentities() = default;
    virtual std::optional<Entry> FindCertificate(const HxUtil::CMemBlob& der) = 0;
    // The trust granted der reached through the chain (DER under "0", "1", ...).
    virtual uint32_t GrantedTrust(const HxUtil::CMemBlob& der, const HxUtil::CCab& chain) = 0;
    // The single-contact import dialog on a contact of the certificate with that trust; true
    // when the user confirmed and the contact was added.
    virtual bool ImportContact(const HxUtil::CMemBlob& der, uint32_t trust) = 0;
};

// The identities in use (null: none); answers the earlier ones.
IViewerTrustedIdentities* SetViewerTrustedIdentities(IViewerTrustedIdentities* identities);
IViewerTrustedIdentities* ViewerTrustedIdentities();

// The single-contact import dialog on a contact of the certificate with that trust: true when
// the user confirmed and the contact was added.  Null: the import is not offered.
using ViewerContactImport = bool (*)(const HxUtil::CMemBlob& der, uint32_t trust);
ViewerContactImport SetViewerContactImport(ViewerContactImport import);

// The identities of the signature layer's address book, each question one use of the book.
void InstallViewerAddressBook();
