/*
 * Turns contacts and certificates from outside into address book entries. ImportFDFContacts and
 * ContactsFromCertCab build import contacts, take trust from InheritedCertTrust where the book is
 * to decide it, and let CompleteImportContact fill in missing names. ImportContactList then merges
 * them one by one through ImportContact, which writes to the book and collects log lines.
 * CertsFromCMS serves both the FDF import and the certificate file import.
 */
#include "NzbImport.h"
#include "NzbBook.h"
#include "NzbImportDialogs.h"

#include "RizOre/Directory/NzbDirectory.h"

#include "CACertificates.h"
#include "Errors.h"
#include "StringTable.h"

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <exception>
#include <string>

namespace {

using Book = CQvkAddressBook;
const char* const kSource = "NzbImport";

uint16_t Resource(const char* name) {
    return static_cast<uint16_t>(StringTableNumber(name));
}

// The line comes from the caller, so the error points at the check that failed and not at this
// helper.
[[noreturn]] void Invalid(int32_t line) {
    throw general_error(Resource("IDS_ErrInvalidImportSource"), kSource, line);
}

// A null pointer and an empty text both become a null text, so callers have one case to handle.
CHxText Copy(const CHxText* text) {
    return text && !text->IsEmpty() ? CHxText(text->Text()) : CHxText(static_cast<TarvText>(nullptr));
}

bool Empty(const CHxText* text) {
    return !text || NzbUtf8(*text).empty();
}

// Null arguments and a negative number mean that the line has no such token; callers pass -1 for
// no number, as zero would be filled in.
void LogLine(ImportLog& log, const char* resource, const CHxText* name, const CHxText* status,
             int32_t num) {
    CHxText line(Resource(resource));
    if (name) line.ReplaceToken("%NAME%", *name);
    if (status) line.ReplaceToken("%STATUS%", *status);
    if (num >= 0) line.ReplaceToken("%NUM%", CHxText(num));
    log.push_back(line);
}

std::vector<HxUtil::CText> PoliciesOf(const CImportContact& contact, int32_t index) {
    std::vector<HxUtil::CText> out;
    PolicyList list(out);
    contact.GetPolicies(index, list);
    return out;
}

void SetPolicies(Book::Certificate& entry, const CImportContact& contact, int32_t index) {
    // The old policies are removed first, so the imported set replaces them instead of being added
    // to them.
    entry.RemovePolicyOIDs();
    for (const HxUtil::CText& oid : PoliciesOf(contact, index))
        entry.AddPolicyOID(CHxText(oid.GetText()));
    entry.SetPolicyUFName(contact.GetPolicyName(index));
}

} // namespace

// A missing key and a value of another type both give a null text, so callers need only test for
// an empty one.
CHxText CabTextCopy(const CHxCab& cab, const char* key) {
    if (cab.GetType(key) != kTarvCabText) return CHxText(static_cast<TarvText>(nullptr));
    return CHxText(cab.GetTextRef(key));
}

void ImportContact(CImportContact& contact, ImportLog& log) {
    const int32_t count = contact.GetCertificateCount();
    std::vector<HxUtil::CMemBlob> ders;
    std::vector<HxCrypt::CCert> certs;
    // Every certificate is parsed in this first pass, before the book is borrowed: if the second
    // of three is broken, the first has not been stored either.
    for (int32_t n = 0; n < count; ++n) {
        ders.push_back(contact.GetCertificate(n));
        try {
            certs.emplace_back(ders.back());
            (void)certs.back().getSubject();
        } catch (...) {
            Invalid(__LINE__); // nothing of the contact is merged
        }
    }
    CNzbBorrowedBook borrowed;
    Book* book = borrowed.Book();
    if (!book) return;
    Book::IDList newEE;
    int32_t duplicates = 0;
    // Points into certs, which no longer grows after the first pass, so the address stays valid.
    const HxCrypt::CCert* firstEE = nullptr;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t trust = contact.GetTrust(n);
        // An ID of 0 together with an entry that can be found means that the book already held the
        // certificate; it is counted as a duplicate.
        int32_t id = book->AddCertificate(ders[n], trust, 1);
        std::unique_ptr<Book::Certificate> entry = book->FindCertificate(ders[n]);
        if (!entry) continue;
        if (id == 0) {
            ++duplicates;
            // A held certificate takes the imported trust only when that has the 0x20 bit;
            // otherwise its trust and usage stay as they are.
            if (trust & 0x20) {
                entry->SetTrust(trust);
                entry->SetUsage(1);
            }
        }
        if (trust & 0x20) SetPolicies(*entry, contact, n);
        // Only new certificates that do not look like a CA's are linked to the contact. CA
        // certificates and duplicates do not enter this list.
        if (id != 0 && !IsProbablyCACert(certs[n])) {
            newEE.push_back(id);
            if (!firstEE) firstEE = &certs[n];
        }
    }
    CHxText name = Copy(contact.GetName()), email = Copy(contact.GetEmail());
    const CHxText info = Copy(contact.GetContactInfo());
    // The first new end-entity certificate supplies the name and email, but only where the contact
    // came without them.
    if (firstEE) {
        if (NzbUtf8(name).empty()) name = NzbText(NzbCertDisplayName(*firstEE));
        if (NzbUtf8(email).empty()) email = NzbText(NzbCertEmail(*firstEE));
    }
    // A contact entry is touched only for a new end-entity certificate or when the contact came
    // with no certificates at all. One that brings only duplicates or CA certificates changes no
    // contact.
    if (!NzbUtf8(name).empty() && (firstEE || count == 0)) {
        CHxText status(Resource("IDS_Failed"));
        if (std::unique_ptr<Book::Contact> held = book->FindContactByName(name)) {
            Book::IDList ids;
            // SetCerts is given the whole list, so the present IDs are read first: a contact with
            // 3 and 4 that gains 9 is set to 3, 4, 9. Its email and contact information are not
            // changed.
            held->GetCerts(ids);
            ids.insert(ids.end(), newEE.begin(), newEE.end());
            held->SetCerts(ids);
        } else if (int32_t id = book->AddContact(name, newEE)) {
            Book::Contact made(*book->GetEntry(id));
            if (!NzbUtf8(email).empty()) made.SetEMail(email);
            if (!NzbUtf8(info).empty()) made.SetContactInfo(info);
            // The first new certificate is used for encryption; the list is empty for a contact
            // imported without certificates.
            if (!newEE.empty()) made.SetEncrypt(newEE.front());
            status = CHxText(Resource("IDS_Succeeded"));
        }
        LogLine(log, "IDS_ImportContactLog", &name, &status, -1);
    }
    const int32_t ee = static_cast<int32_t>(newEE.size());
    // What is neither a duplicate nor a new end-entity certificate: of 5 with 1 duplicate and 2
    // end-entity ones, 2 remain.
    const int32_t ca = count - duplicates - ee;
    if (ee > 0) LogLine(log, "IDS_ImportCertEELog", &name, nullptr, ee);
    if (ca > 0) LogLine(log, "IDS_ImportCertCALog", &name, nullptr, ca);
    if (duplicates > 0) LogLine(log, "IDS_ImportCertDupsLog", &name, nullptr, duplicates);
}

// One contact's failure does not stop the others. The first exception is kept, later ones are
// dropped, and it is rethrown at the end.
void ImportContactList(const ImportContacts& contacts, bool uiAllowed) {
    ImportLog log;
    std::exception_ptr first;
    for (const auto& contact : contacts) {
        try {
            ImportContact(*contact, log);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    // The log is shown before the rethrow, so the user still sees what was merged when one contact
    // failed.
    if (uiAllowed && !contacts.empty()) RunFDFImportLog(log);
    if (first) std::rethrow_exception(first);
}

// Fills only empty fields, from the subject of certificate 0, so the certificates must have been
// added before this is called.
void CompleteImportContact(CImportContact& contact) {
    if (contact.GetCertificateCount() > 0) {
        const HxCrypt::CCert cert(contact.GetCertificate(0));
        const HxCrypt::CCertName subject = cert.getSubject();
        if (Empty(contact.GetName()))
            *contact.GetName() =
                NzbText(NzbUtf8(subject.getAttributeText(HxCrypt::COID(HxCrypt::OIDRow::kCommonName))));
        // The dotted number is the PKCS #9 emailAddress attribute. The email may stay empty if the
        // subject has none.
        if (Empty(contact.GetEmail()))
            *contact.GetEmail() = NzbText(NzbUtf8(subject.getAttributeText(
                HxCrypt::COID::fromDotted("1.2.840.113549.1.9.1"))));
    }
    // Covers a contact with no certificate or a subject without a common name. ImportContact makes
    // no entry for an empty name, so this text keeps such a contact from being passed over.
    if (Empty(contact.GetName())) *contact.GetName() = CHxText(Resource("IDS_NOT_AVAILABLE"));
}

// Builds the certificate's chain with the help of the further certificates and asks the book what
// trust the chain passes on. With no chain or no book the answer is 0.
int32_t InheritedCertTrust(const HxUtil::IConstMem& cert, const CHxCab& further) {
    CHxCab chain, others(further.Cab());
    chain.EnsureCab();
    others.EnsureCab();
    if (!NzbBuildCertChain(cert.Data(), static_cast<int32_t>(cert.Size()), nullptr, others.Cab(),
                           chain.Cab(), 1, 1))
        return 0;
    CNzbBorrowedBook borrowed;
    Book* book = borrowed.Book();
    if (!book) return 0;
    // The 0x40 bit is not inherited: 0x60 comes back as 0x20.
    return book->InheritedTrust(chain) & ~0x40;
}

std::vector<HxUtil::CMemBlob> CertsFromCMS(const HxUtil::IConstMem& der) {
    std::vector<HxUtil::CMemBlob> out;
    std::unique_ptr<HxCrypt::CMSSignedData> signedData;
    try {
        signedData = std::make_unique<HxCrypt::CMSSignedData>(
            HxCrypt::CMSSignedData::fromContentInfo(der));
    } catch (const HxUtil::CErr& e) {
        // This code gives an empty list, so callers can treat the data as holding no certificates;
        // other failures are passed on.
        auto* simple = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
        if (simple && simple->Code() == 0x22000014) return out; // another content type
        throw;
    }
    for (auto it = signedData->getCertificatesBegin(), end = signedData->getCertificatesEnd();
         !(it == end); ++it)
        out.push_back(*it);
    return out;
}

// Makes one import contact for each cabinet in the input and skips other values. With keepTrust
// false, the trust in the file is not taken over as it stands wherever it has the 0x20 bit.
void ImportFDFContacts(const CHxCab& contacts, bool keepTrust, ImportContacts& out) {
    for (int32_t i = 0, n = contacts.NumKeys(); i < n; ++i) {
        int16_t type = 0;
        const char* key = contacts.GetKeyAt(i, &type);
        if (!key || type != kTarvCabCab) continue;
        CHxCab held = contacts.GetCab(key);
        CHxCab& c = held;
        auto contact = std::make_shared<CImportContactImpl>();
        CHxText name = CabTextCopy(c, "Contact");
        // The "cn" key is the fallback for a contact without a usable "Contact" name.
        if (NzbUtf8(name).empty()) name = CabTextCopy(c, "cn");
        *contact->GetName() = name;
        *contact->GetEmail() = CabTextCopy(c, "EMail");
        *contact->GetContactInfo() = CabTextCopy(c, "ContactInfo");
        *contact->GetGroup() = CabTextCopy(c, "Group");
        std::vector<HxUtil::CMemBlob> ders;
        CHxCab own;
        // A "Certs" cabinet takes precedence, and "CMS" is read only without one. With neither,
        // the contact has no certificates but is still added.
        if (c.GetType("Certs") == kTarvCabCab) {
            CHxCab certs = c.GetCab("Certs");
            for (int32_t k = 0, m = certs.NumKeys(); k < m; ++k) {
                int16_t t = 0;
                const char* ck = certs.GetKeyAt(k, &t);
                if (ck && t == kTarvCabBinary) ders.push_back(certs.GetBinary(ck));
            }
        } else if (c.GetType("CMS") == kTarvCabBinary) {
            ders = CertsFromCMS(c.GetBinary("CMS"));
        }
        // The certificates are gathered under 0, 1, 2 before any trust is worked out, so each
        // chain can draw on all the others from the same contact.
        for (size_t k = 0; k < ders.size(); ++k)
            own.PutBinary(static_cast<int32_t>(k), ders[k]);
        const bool hasTrust = c.GetType("Trust") == kTarvCabCab;
        CHxCab trusts = hasTrust ? c.GetCab("Trust") : CHxCab(static_cast<TarvCab>(nullptr));
        CHxCab policy = c.GetType("Policy") == kTarvCabCab ? c.GetCab("Policy")
                                                           : CHxCab(static_cast<TarvCab>(nullptr));
        for (size_t k = 0; k < ders.size(); ++k) {
            // Trust and policy are looked up by the certificate's position in ders, so the first
            // one uses key "0" in both cabinets.
            const std::string index = std::to_string(k);
            // With no "Trust" cabinet each certificate starts at 0x20; if there is one but it
            // lacks this index, the value is 0.
            int32_t trust = hasTrust ? trusts.GetInt(index.c_str(), 0) : 0x20;
            // A stated 0x60 becomes the inherited trust with 0x20 added, so just 0x20 if nothing
            // is inherited, and 0x40 is lost. A value without 0x20 is kept as given.
            if (!keepTrust && (trust & 0x20)) trust = InheritedCertTrust(ders[k], own) | 0x20;
            std::vector<HxUtil::CText> oids;
            CHxText policyName(static_cast<TarvText>(nullptr));
            if (!policy.IsEmpty() && policy.GetType(index.c_str()) == kTarvCabCab) {
                CHxCab p = policy.GetCab(index.c_str());
                policyName = CabTextCopy(p, "PolicyUFName");
                if (p.GetType("PolicyOID") == kTarvCabCab) {
                    CHxCab list = p.GetCab("PolicyOID");
                    for (int32_t j = 0, m = list.NumKeys(); j < m; ++j) {
                        int16_t t = 0;
                        const char* lk = list.GetKeyAt(j, &t);
                        if (lk && t == kTarvCabText)
                            oids.emplace_back(NzbUtf8(CabTextCopy(list, lk)).c_str());
                    }
                }
            }
            contact->AddCertificateWithName(ders[k], trust, oids, policyName);
        }
        // Must follow the loop above, since missing names are read from the first certificate.
        CompleteImportContact(*contact);
        out.push_back(contact);
    }
}

// Makes one contact from the entry under "0"; further entries are not read. A missing entry, a
// missing "Certs" cabinet or one without binary values is an invalid source, and out is then left
// unchanged.
void ContactsFromCertCab(const CHxCab& cabinet, ImportContacts& out) {
    if (cabinet.IsEmpty() || cabinet.GetType("0") != kTarvCabCab) Invalid(__LINE__);
    CHxCab held = cabinet.GetCab("0");
    CHxCab& first = held;
    if (first.GetType("Certs") != kTarvCabCab) Invalid(__LINE__);
    CHxCab certs = first.GetCab("Certs");
    CHxCab copy(certs.Cab());
    std::vector<HxUtil::CMemBlob> ders;
    for (int32_t k = 0, m = copy.NumKeys(); k < m; ++k) {
        int16_t t = 0;
        const char* key = copy.GetKeyAt(k, &t);
        if (key && t == kTarvCabBinary) ders.push_back(copy.GetBinary(key));
    }
    if (ders.empty()) Invalid(__LINE__);
    auto contact = std::make_shared<CImportContactImpl>();
    // Only the first certificate gets inherited trust with 0x20 added; the rest get 0 and serve as
    // material for its chain. Three certificates with nothing inherited are added with 0x20, 0 and
    // 0.
    for (size_t k = 0; k < ders.size(); ++k)
        contact->AddCertificate(ders[k], k == 0 ? InheritedCertTrust(ders[0], copy) | 0x20 : 0, {});
    CompleteImportContact(*contact);
    out.push_back(contact);
}
