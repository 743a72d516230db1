/*
 * Turns selected address-book entries into the data an export wizard delivers. The client's
 * constructor sorts the selection, takes groups before contacts before certificates, and collects
 * numbered items in data_, while exported_ records the entry IDs already taken so that overlapping
 * selections are written once. Afterwards the wizard asks for the form the user picked: FDF
 * imports come from data_, whereas the PKCS#7 bundle and the single certificate are read from the
 * book again through exported_. The book must therefore stay held for the client's whole life,
 * which the run function arranges by releasing it last.
 */
#include "FDFExport/AddressBookExport.h"

#include "FDFExport/FDFExportWizard.h"
#include "FDFExportWizardImpl.h"

#include "AlertRecord.h"
#include "ErrorDocument.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "StringTable.h"

#include <RizOre/State/CRizOreGlobal.h>
#include <RizOre/Directory/NzbDirectory.h>
#include <RizOreDialogs/DialogUtils.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/Exception.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using FDFExport::Str;

constexpr const char* kSource = "myFDFExportWizardClient";

// Raises the application's internal error for a selection the book cannot account for; the
// caller's line number goes along to tell the places apart.
[[noreturn]] void Internal(int32_t line) {
    throw general_error(ErrorDocument::FromPDDoc(nullptr),
                        static_cast<uint32_t>(StringTableNumber("IDS_ErrInternal")), kSource, line);
}

bool Empty(const CHxText& t) {
    return !t.Text() || t.IsEmpty();
}

// Lists are held as cabs keyed by decimal position: "0", "1", "2". Readers walk them until a key
// is missing, so writers must leave no gaps in a list that is read that way.
std::string Key(int32_t i) {
    return std::to_string(i);
}

// EnsureCab comes first so that a sub-cab with no entries is still stored as an empty cab. The
// contents are handed over, so callers must not go on using sub afterwards.
void PutSub(CHxCab& into, const char* key, CHxCab& sub) {
    sub.EnsureCab();
    into.PutCab(key, sub.Handover());
}

CHxCab PolicyCab(const CQvkAddressBook::Certificate& entry) {
    CHxCab policy, oids;
    oids.EnsureCab();
    std::vector<CHxText> list;
    entry.GetPolicyOIDs(list);
    int32_t n = 0;
    // n advances only for an OID that is written, so blank ones leave no hole: the list {"1.2",
    // "", "1.3"} becomes keys "0" and "1".
    for (const CHxText& oid : list)
        if (!Empty(oid)) oids.PutText(Key(n++).c_str(), oid.Text());
    PutSub(policy, "PolicyOID", oids);
    const CHxText name = entry.GetPolicyUFName();
    if (!Empty(name)) policy.PutText("PolicyUFName", name.Text());
    return policy;
}

// Adds one line such as "word (name)" ended by a carriage return. A null summary means the caller
// wants no line, which is how group members and a contact's certificates stay out of the summary.
void AppendLine(CHxText* summary, const char* word, const CHxText& name) {
    if (!summary) return;
    summary->Append(Str(word).Text());
    summary->Append(" (");
    summary->Append(name.Text());
    summary->Append(")\r");
}

void AppendItem(CHxCab& data, CHxCab& item) {
    data.EnsureCab();
    // The count before insertion is the next free position: with three items present the new one
    // gets key "3". This holds as long as items are only appended.
    const std::string key = Key(data.NumKeys());
    PutSub(data, key.c_str(), item);
}

// Looks an entry up and checks its type in one step. Null covers a missing book, an unknown ID and
// an entry of another type, so callers can skip all three alike before wrapping the entry in a
// typed class.
std::unique_ptr<CQvkAddressBook::ABE> EntryOfType(CQvkAddressBook* book, int32_t id, int32_t type) {
    if (!book) return nullptr;
    auto entry = book->GetEntry(id);
    if (!entry || entry->GetType() != type) return nullptr;
    return entry;
}

// Sizes are compared first, so memcmp never reads past the shorter blob; two empty blobs are equal
// without touching their data pointers.
bool SameBytes(const HxUtil::CMemBlob& a, const HxUtil::CMemBlob& b) {
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

// Which of the exported certificates comes first: the contact's encryption certificate when it
// is among them, else the one whose notAfter is latest.
HxUtil::CMemBlob PreferredContactCertificate(CQvkAddressBook* book,
                                             const CQvkAddressBook::Contact& contact,
                                             const CHxCab& certs) {
    // With no first certificate there is nothing to prefer. The empty result matches no real
    // certificate in MoveCertificateFirst, which then keeps the existing order.
    if (certs.IsEmpty() || !certs.HasKey("0")) return HxUtil::CMemBlob();
    if (auto entry = EntryOfType(book, contact.GetEncrypt(), CQvkAddressBook::kCertificate)) {
        // The list holds encoded certificates without their entry IDs, so the contact's encryption
        // certificate has to be recognised by its bytes. If it was not exported here, the search
        // by end date below decides.
        const HxUtil::CMemBlob der = CQvkAddressBook::Certificate(*entry).GetCert();
        for (int32_t i = 0; certs.HasKey(Key(i).c_str()); ++i)
            if (SameBytes(certs.GetBinary(Key(i).c_str()), der)) return der;
    }
    HxUtil::CMemBlob best = certs.GetBinary("0");
    HxUtil::CTime bestEnd = HxCrypt::CCert(best).getNotAfter();
    for (int32_t i = 1; certs.HasKey(Key(i).c_str()); ++i) {
        HxUtil::CMemBlob der = certs.GetBinary(Key(i).c_str());
        try {
            const HxUtil::CTime end = HxCrypt::CCert(der).getNotAfter();
            // The strict comparison keeps the earlier certificate on a tie. With end years 2030,
            // 2032 and 2032, the second one is returned.
            if (bestEnd < end) {
                best = der;
                bestEnd = end;
            }
        } catch (const HxUtil::CErr&) {
            // A certificate that does not decode is not the latest.
        }
    }
    return best;
}

// Rewrites three parallel lists so that the given certificate gets position 0 and the others keep
// their relative order. With four certificates and a match at 2, the old positions 2, 0, 1, 3
// become 0, 1, 2, 3. Certificate, trust and policy must move together because their shared number
// is the one thing that links them. Without a match, first stays 0 and the order is unchanged.
void MoveCertificateFirst(const HxUtil::CMemBlob& der, const CHxCab& certs, const CHxCab& trust,
                          const CHxCab& policy, CHxCab& newCerts, CHxCab& newTrust,
                          CHxCab& newPolicy) {
    const int32_t n = certs.IsEmpty() ? 0 : certs.NumKeys();
    int32_t first = 0;
    for (int32_t i = 0; i < n; ++i)
        if (SameBytes(certs.GetBinary(Key(i).c_str()), der)) {
            first = i;
            break;
        }
    newCerts.EnsureCab();
    newTrust.EnsureCab();
    newPolicy.EnsureCab();
    int32_t to = 0;
    // Each call uses up one target number, so the order of the calls is the new order.
    auto move = [&](int32_t from) {
        const std::string f = Key(from), t = Key(to++);
        newCerts.PutBinary(t.c_str(), certs.GetBinary(f.c_str()));
        newTrust.PutInt(t.c_str(), trust.GetInt(f.c_str(), 0));
        // Policy is kept only for certificates found in the book, so its numbers may have gaps; a
        // missing one stays missing under the new number.
        if (policy.HasKey(f.c_str())) {
            CHxCab copy(policy.GetCab(f.c_str()).Cab());
            PutSub(newPolicy, t.c_str(), copy);
        }
    };
    if (n > 0) move(first);
    for (int32_t i = 0; i < n; ++i)
        if (i != first) move(i);
}

} // namespace

// Appends the certificate entry and its chain to the three parallel lists. Keys continue from what
// certs already holds, so several calls can fill one contact's lists: with two certificates
// present, a chain of three takes "2", "3" and "4". An ID that was exported before, or is not a
// certificate, adds nothing.
void ExportCertificateChain(int32_t id, CHxCab& certs, CHxCab& trust, CHxCab& policy,
                            CQvkAddressBook* book, ExportedEntries& exported, CHxText* summary) {
    if (exported.count(id)) return;
    auto entry = EntryOfType(book, id, CQvkAddressBook::kCertificate);
    if (!entry) return;
    CQvkAddressBook::Certificate cert(*entry);
    const HxUtil::CMemBlob der = cert.GetCert();
    certs.EnsureCab();
    trust.EnsureCab();
    policy.EnsureCab();
    CHxCab chain;
    chain.EnsureCab();
    // A chain counts only when the build succeeds and really delivers a first link; otherwise the
    // entry's own certificate is written alone, with its own trust and policy.
    const bool found =
        NzbBuildCertChain(static_cast<const uint8_t*>(der.Data()), static_cast<int32_t>(der.Size()),
                          nullptr, nullptr, chain.Cab(), 1, 1) != 0 &&
        chain.HasKey("0");
    if (found) {
        for (int32_t i = 0; chain.HasKey(Key(i).c_str()); ++i) {
            const HxUtil::CMemBlob link = chain.GetBinary(Key(i).c_str());
            const std::string k = Key(certs.NumKeys());
            certs.PutBinary(k.c_str(), link);
            auto held = book->FindCertificate(link);
            // The book's trust is carried over for the first link alone. Further links are written
            // with trust 0 even if the book trusts them, so an export does not pass on trust in
            // certificates the user did not select.
            trust.PutInt(k.c_str(), held && i == 0 ? held->GetTrust() : 0);
            // A link that the book does not hold has no policy to export, so its number is left
            // out of policy while certs and trust still get it.
            if (held) {
                CHxCab p = PolicyCab(*held);
                PutSub(policy, k.c_str(), p);
            }
        }
    } else {
        const std::string k = Key(certs.NumKeys());
        certs.PutBinary(k.c_str(), der);
        trust.PutInt(k.c_str(), cert.GetTrust());
        CHxCab p = PolicyCab(cert);
        PutSub(policy, k.c_str(), p);
    }
    if (summary) {
        CHxText dn(HxCrypt::getPartyDN(HxCrypt::CCert(der), true).GetText());
        AppendLine(summary, "IDS_DeleteCertificate", dn);
    }
    // Just the requested entry is marked, not the other links of its chain. Those may still be
    // exported under their own IDs, and the certificate count taken from this map ignores them.
    exported[id] = 1;
}

// Builds one item from the contact's texts and the chains of its certificates. A contact without
// certificates still yields an item with its texts. Since the exported map spans the whole run, a
// certificate goes with the first contact that brings it and is not repeated under a later one.
void ExportContact(int32_t id, CHxCab& data, CQvkAddressBook* book, ExportedEntries& exported,
                   const CHxText& groupName, CHxText* summary) {
    if (exported.count(id)) return;
    auto entry = EntryOfType(book, id, CQvkAddressBook::kContact);
    if (!entry) return;
    CQvkAddressBook::Contact contact(*entry);
    CQvkAddressBook::IDList ids;
    contact.GetCerts(ids);
    CHxCab item;
    const CHxText name = contact.GetName();
    const struct {
        const char* key;
        CHxText text;
    } texts[] = {{"cn", name},
                 {"EMail", contact.GetEMail()},
                 {"ContactInfo", contact.GetContactInfo()},
                 {"Group", groupName},
                 {"Contact", name}};
    // Blank texts are left out rather than stored empty; a contact exported on its own passes a
    // blank group name and so gets no "Group" key.
    for (const auto& t : texts)
        if (!Empty(t.text)) item.PutText(t.key, t.text.Text());
    AppendLine(summary, "IDS_DeleteContact", name);
    CHxCab certs, trust, policy;
    certs.EnsureCab();
    trust.EnsureCab();
    policy.EnsureCab();
    // No summary is passed down: the contact's own line stands for its certificates.
    for (int32_t certID : ids)
        ExportCertificateChain(certID, certs, trust, policy, book, exported, nullptr);
    // The preferred certificate is chosen after all chains are collected, because the contact's
    // encryption certificate may come from any of them.
    if (certs.NumKeys() > 0) {
        CHxCab c, t, p;
        MoveCertificateFirst(PreferredContactCertificate(book, contact, certs), certs, trust,
                             policy, c, t, p);
        PutSub(item, "Certs", c);
        PutSub(item, "Trust", t);
        PutSub(item, "Policy", p);
    }
    item.EnsureCab();
    AppendItem(data, item);
    exported[id] = 1;
}

// Exports a certificate selected by itself as an item without contact texts. Its chain keeps the
// order in which it was built; the reordering applies to contacts.
void ExportCertificate(int32_t id, CHxCab& data, CQvkAddressBook* book, ExportedEntries& exported,
                       CHxText* summary) {
    if (exported.count(id) || !EntryOfType(book, id, CQvkAddressBook::kCertificate)) return;
    CHxCab certs, trust, policy;
    ExportCertificateChain(id, certs, trust, policy, book, exported, summary);
    if (certs.IsEmpty() || certs.NumKeys() == 0) return;
    CHxCab item;
    PutSub(item, "Certs", certs);
    PutSub(item, "Trust", trust);
    PutSub(item, "Policy", policy);
    AppendItem(data, item);
}

myFDFExportWizardClient::myFDFExportWizardClient(CQvkAddressBook& book,
                                                   const std::vector<int32_t>& entryIDs)
    : book_(book), summary_("", TextEncoding::PDFText) {
    data_.EnsureCab();
    std::vector<int32_t> groups, contacts, certificates;
    for (int32_t id : entryIDs) {
        auto entry = book_.GetEntry(id);
        // An ID the book does not know, or below an entry of some other type, ends the
        // construction with an exception, so no partial client exists.
        if (!entry) Internal(__LINE__);
        switch (entry->GetType()) {
        case CQvkAddressBook::kGroup:
            groups.push_back(id);
            break;
        case CQvkAddressBook::kContact:
            contacts.push_back(id);
            break;
        case CQvkAddressBook::kCertificate:
            certificates.push_back(id);
            break;
        default:
            Internal(__LINE__);
        }
    }
    // Groups go first so that their members carry the group's name. If contact 7 belongs to group
    // 3 and both are selected, 7 is exported with the group, and the contact loop then finds it in
    // exported_ and skips it.
    for (int32_t id : groups) {
        if (exported_.count(id)) continue;
        CQvkAddressBook::Group group(*book_.GetEntry(id));
        const CHxText name = group.GetName();
        AppendLine(&summary_, "IDS_DeleteGroup", name);
        CQvkAddressBook::IDList members;
        group.GetMembers(members);
        // Members get no summary lines; the group's line covers them.
        for (int32_t member : members)
            ExportContact(member, data_, &book_, exported_, name, nullptr);
        exported_[id] = 1;
    }
    for (int32_t id : contacts)
        ExportContact(id, data_, &book_, exported_, CHxText(), &summary_);
    for (int32_t id : certificates)
        ExportCertificate(id, data_, &book_, exported_, &summary_);
    hasData_ = data_.NumKeys() > 0;
    if (!hasData_) return;
    // exported_ also holds groups and contacts, hence the filter by type. The count decides
    // whether a single certificate file can be offered.
    for (const auto& [id, flag] : exported_) {
        auto entry = EntryOfType(&book_, id, CQvkAddressBook::kCertificate);
        if (!entry) continue;
        ++certificateCount_;
        // The version rises from 5 to 6 at the first certificate outside the basic profile. After
        // that the test is skipped, since no later certificate can lower it again.
        if (requiredVersion_ == 5) {
            bool basic = false;
            try {
                basic = IsBasicProfileCertificate(
                    HxCrypt::CCert(CQvkAddressBook::Certificate(*entry).GetCert()));
            } catch (const HxUtil::CErr&) {
                // A certificate that does not decode needs the newer format.
            }
            if (!basic) requiredVersion_ = 6;
        }
    }
}

myFDFExportWizardClient::~myFDFExportWizardClient() = default;

CHxText myFDFExportWizardClient::GetWizardTitle() {
    return Str("IDS_FDFEXPORT_WIZARD_TITLE_Nzb");
}
// This client has no request to make, so reaching this or the next method is reported as an error.
void myFDFExportWizardClient::RequestOperation() {
    throw HxUtil::CErr(kSource, __LINE__);
}
CHxCab myFDFExportWizardClient::GetRequestData() {
    throw HxUtil::CErr(kSource, __LINE__);
}
CHxText myFDFExportWizardClient::GetDataTypeNote() {
    return Str("IDS_FDFExportOption_NoteContacts");
}
CHxText myFDFExportWizardClient::GetFileBaseName() {
    return Str("IDS_ExportDataFileName");
}
CHxText myFDFExportWizardClient::GetSignReason() {
    return Str("IDS_ExportSigReason_Contacts");
}
CHxText myFDFExportWizardClient::GetMessageParagraph() {
    return Str("IDS_ExportBodyContainsContacts");
}

// A certificate file holds exactly one certificate, so that mode needs a count of 1; with none or
// several it is refused while the other modes remain.
bool myFDFExportWizardClient::SupportsMode(int32_t mode) {
    return certificateCount_ == 1 || mode != kFDFExportCertificate;
}

void myFDFExportWizardClient::AddToFDF(CFDFEncoder& fdfData) {
    for (int32_t i = 0; i < data_.NumKeys(); ++i) {
        const char* key = data_.GetKeyAt(i);
        // Only nested cabs are export items; anything else under data_ is passed over.
        if (!key || data_.GetType(key) != kTarvCabCab) continue;
        CHxCab item = data_.GetCab(key);
        fdfData.AddImport(item);
    }
}

// Adds the certificates of the exported entries themselves. The further chain links stored in
// data_ are not part of the bundle.
void myFDFExportWizardClient::AddCertificates(HxCrypt::CMSSignedData& signedData) {
    for (const auto& [id, flag] : exported_)
        if (auto entry = EntryOfType(&book_, id, CQvkAddressBook::kCertificate))
            signedData.addCertificate(HxCrypt::CCert(CQvkAddressBook::Certificate(*entry).GetCert()));
}

// Delivers the one exported certificate. Two or more cannot be expressed in this form and throw;
// with none, the buffer is left as it came.
void myFDFExportWizardClient::GetCertificateData(HxUtil::CMemBlob& buffer) {
    if (certificateCount_ >= 2) throw HxUtil::CErr(kSource, __LINE__);
    for (const auto& [id, flag] : exported_)
        if (auto entry = EntryOfType(&book_, id, CQvkAddressBook::kCertificate)) {
            buffer = CQvkAddressBook::Certificate(*entry).GetCert();
            return;
        }
}

void RunAddressBookFDFExport(const CUIContext& parent, const std::vector<int32_t>& entryIDs) {
    if (entryIDs.empty()) return;
    CRizOreGlobal* global = GetRizOreGlobal();
    IQvkAddressBook* held = global ? global->GetAddressBook() : nullptr;
    // Declared before the client, so it is destroyed after it: the client keeps a reference to the
    // book and must be gone before the book is released. It also covers the early returns and
    // exceptions.
    struct Release {
        CRizOreGlobal* global;
        IQvkAddressBook* held;
        ~Release() {
            if (held) global->ReleaseAddressBook();
        }
    } release{global, held};
    try {
        // The cast gives null both when no book was obtained and when it is of another class;
        // either way the user sees the conflict alert and nothing is exported.
        auto* book = dynamic_cast<CQvkAddressBook*>(held);
        if (!book) {
            QuickOKAlertFromID(parent.parent, StringTableNumber("IDS_General_Other_Instance_Conflict"),
                               nullptr, 2, 0);
            return;
        }
        myFDFExportWizardClient client(*book, entryIDs);
        if (!client.HasData()) {
            CAlertRecord a;
            AlertInit(a);
            AlertSetIcon(a, 2);
            AlertSetTitleFromID(a, StringTableNumber("IDS_AddressBookAlertTitle"));
            AlertSetMessageFromID(a, StringTableNumber("IDS_DataExportCert_NoCertError"));
            AlertShowAndRelease(a, parent.parent);
            return;
        }
        RunFDFExportWizard(parent, client);
    } catch (...) {
        CQvkError::Report(__LINE__, "CRtkAddressBook");
    }
}

void ExportAddressBookSelection(const CUIContext& parent, CQvkAddressBook&,
                                const std::vector<int32_t>& entryIDs) {
    RunAddressBookFDFExport(parent, entryIDs);
}
