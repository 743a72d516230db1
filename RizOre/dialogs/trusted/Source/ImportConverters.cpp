// Import contacts made from an address-book certificate, from one certificate, from another
// import contact and from directory search results.
#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "TrustedCommon.h"

#include "CHxCab.h"

using trusted::Book;

// The stored OIDs come out of the book as CHxText, while AddCertificateWithName takes
// HxUtil::CText, so each is carried over as UTF-8 in its stored order. The contact's own name,
// info, email and group are not set here; it receives one certificate with its trust, policies and
// policy name.
std::shared_ptr<CImportContact> ContactFromAddressBookCert(const Book::Certificate& cert) {
    std::vector<CHxText> stored;
    cert.GetPolicyOIDs(stored);
    std::vector<HxUtil::CText> policies;
    for (const CHxText& oid : stored)
        policies.emplace_back(ToUtf8(oid).c_str());
    auto contact = std::make_shared<CImportContactImpl>();
    contact->AddCertificateWithName(cert.GetCert(), cert.GetTrust(), policies,
                                    cert.GetPolicyUFName());
    return contact;
}

std::shared_ptr<CImportContact> ContactFromCertificate(const HxUtil::IConstMem& der, int32_t trust,
                                                       const std::vector<HxUtil::CText>& policies) {
    auto contact = std::make_shared<CImportContactImpl>();
    contact->AddCertificate(der, trust, policies);
    return contact;
}

// Certificates are appended in index order to a contact that starts empty, so certificate i of the
// source is certificate i of the copy. The four texts are copied by value, which lets a dialog
// change one contact's texts without touching the other's.
std::shared_ptr<CImportContact> CopyImportContact(CImportContact& from) {
    auto contact = std::make_shared<CImportContactImpl>();
    *contact->GetName() = CHxText(*from.GetName());
    *contact->GetContactInfo() = CHxText(*from.GetContactInfo());
    *contact->GetEmail() = CHxText(*from.GetEmail());
    *contact->GetGroup() = CHxText(*from.GetGroup());
    for (int32_t i = 0; i < from.GetCertificateCount(); ++i) {
        std::vector<HxUtil::CText> policies;
        // The vector behind the list is made anew for each certificate; one kept outside the loop
        // would hand the policies of earlier certificates to later ones.
        PolicyList list(policies);
        from.GetPolicies(i, list);
        contact->AddCertificateWithName(from.GetCertificate(i), from.GetTrust(i), policies,
                                        from.GetPolicyName(i));
    }
    return contact;
}

// Appends one contact per search result and leaves what out already holds.
void ContactsFromSearchResults(ImportContacts& out, const CHxCab& results) {
    if (results.IsEmpty()) return;
    for (int32_t i = 0, n = results.NumKeys(); i < n; ++i) {
        int16_t type = 0;
        const char* key = results.GetKeyAt(i, &type);
        // A null key or a value that is not a cab is skipped, so out may grow by fewer contacts
        // than there are keys.
        if (!key || type != kTarvCabCab) continue;
        CHxCab result = results.GetCab(key);
        auto contact = std::make_shared<CImportContactImpl>();
        *contact->GetName() = CabTextCopy(result, "fullName");
        *contact->GetEmail() = CabTextCopy(result, "email");
        if (result.GetType("certificates") == kTarvCabCab) {
            CHxCab certs = result.GetCab("certificates");
            for (int32_t k = 0, m = certs.NumKeys(); k < m; ++k) {
                int16_t t = 0;
                const char* ck = certs.GetKeyAt(k, &t);
                // Found certificates get trust 0x20, the bit IsIdentityCertificate tests, and no
                // policies. A result without certificates still becomes a contact with its name
                // and email.
                if (ck && t == kTarvCabBinary) contact->AddCertificate(certs.GetBinary(ck), 0x20, {});
            }
        }
        out.push_back(contact);
    }
}
