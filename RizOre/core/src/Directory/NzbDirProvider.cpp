/*
 * Offers the address book to the PKI library as a source of certificates and trust. FindCerts
 * reduces a query to one name, collects the book's certificates with that subject and passes on
 * those that match the query and have a trust record. That record is built by NzbCertTrustInfo,
 * which GetCertInfo uses as well. One provider at a time is kept in gProvider:
 * CreateNzbDirProvider makes and registers it, DestroyNzbDirProvider unregisters and deletes it.
 */
#include "NzbDirProvider.h"
#include "NzbBook.h"

#include "RizOre/Directory/NzbDirectory.h"

#include "CHxCab.h"
#include "StringTable.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/SPI.h>

#include <memory>
#include <vector>

namespace {

using Book = CQvkAddressBook;
NzbDirProvider* gProvider = nullptr;

HxUtil::CText Resource(const char* name) {
    const CHxText text(static_cast<uint16_t>(StringTableNumber(name)));
    return HxUtil::CText(NzbUtf8(text).c_str());
}

// The name whose holders may be sought: the issuer of the query's certificate, else the name.
HxUtil::CMemBlob NameSought(const HxPKI::CertQuery& query) {
    // A query with a certificate is settled by its issuer alone: if that is empty, the issuer name
    // in the query is not tried. An empty result tells FindCerts that there is nothing to look
    // for.
    if (query.subject) {
        const HxCrypt::CCert subject(*query.subject);
        const HxCrypt::CCertName issuer = subject.getIssuer();
        if (issuer.isEmpty()) return {};
        return HxCrypt::EncodeToBlob(issuer);
    }
    if (query.issuerName && query.issuerName->Size() > 0) {
        if (HxCrypt::CCertName(*query.issuerName).isEmpty()) return {};
        return *query.issuerName;
    }
    return {};
}

bool Pref(CRizOreGlobal* global, const char* key) {
    return global && global->GetBool(key, false);
}

} // namespace

HxUtil::CText NzbDirProvider::GetName() const {
    return Resource("IDS_NzbDirectory");
}

HxUtil::CText NzbDirProvider::GetDescription() const {
    return Resource("IDS_NzbDirectory_Long");
}

void NzbDirProvider::Register() {
    HxPKI::SPIRegistry::RegisterDirProvider(this);
}

void NzbDirProvider::FindCerts(HxUtil::MultiSession&, const HxPKI::CertQuery& query,
                               HxPKI::CertSink& out) {
    const HxUtil::CMemBlob name = NameSought(query);
    if (name.Size() == 0) return;
    CHxCab candidates;
    NzbFindCertsBySubject(name.Data(), static_cast<int32_t>(name.Size()), candidates.Cab());
    const HxPKI::CertQueryMatcher matcher(query);
    // Candidates are read under 0, 1, 2 and so on up to the first missing key.
    for (int32_t i = 0; candidates.HasKey(i); ++i) {
        const HxUtil::CMemBlob der = candidates.GetBinary(i);
        const HxCrypt::CCert cert(der);
        if (!matcher.Matches(cert)) continue;
        HxPKI::CertInfo info;
        // A match for which no trust record can be made is left out, so the sink gets no
        // certificate without its information.
        if (NzbCertTrustInfo(der, info)) out.Put({der, info});
    }
}

bool NzbDirProvider::GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem& der,
                                 HxPKI::CertInfo& info) {
    return NzbCertTrustInfo(der, info);
}

bool NzbCertTrustInfo(const HxUtil::IConstMem& der, HxPKI::CertInfo& info) {
    CNzbBorrowedBook borrowed;
    Book* book = borrowed.Book();
    if (!book) return false;
    std::unique_ptr<Book::Certificate> entry = book->FindCertificate(der);
    if (!entry) return false;
    const int32_t trust = entry->GetTrust();
    // Trusted needs a usage other than zero and both bits: trust 0x60 qualifies, 0x20 or 0x40
    // alone does not.
    const bool trusted = entry->GetUsage() != 0 && (trust & 0x40) && (trust & 0x20);
    HxPKI::CertInfo record(trusted ? 1u : 0u, NzbDirProvider::kID);
    CRizOreGlobal* global = RizOreGlobalIfMade();
    record.initialPolicyMappingInhibit = Pref(global, "RizOre:PolicyMappingInhibit");
    record.initialExplicitPolicy = Pref(global, "RizOre:ExplicitPolicy");
    record.initialAnyPolicyInhibit = Pref(global, "RizOre:AnyPolicyInhibit");
    std::vector<CHxText> oids;
    entry->GetPolicyOIDs(oids);
    for (const CHxText& oid : oids) {
        const std::string dotted = NzbUtf8(oid);
        if (!dotted.empty()) record.policies.insert(HxCrypt::COID::fromDotted(dotted));
    }
    // Policies on the entry require an explicit policy even when the preference is off.
    if (!record.policies.empty()) record.initialExplicitPolicy = true;
    // The caller's info is written only here, so an answer of false leaves it unchanged.
    info.Assign(record);
    return true;
}

void CreateNzbDirProvider() {
    if (gProvider) return;
    auto made = std::make_unique<NzbDirProvider>();
    // Registration comes before release: if it throws, the provider is freed, gProvider stays null
    // and a later call can try again.
    made->Register();
    gProvider = made.release();
}

void DestroyNzbDirProvider() {
    if (!gProvider) return;
    NzbDirProvider* p = gProvider;
    // The pointer is cleared first, so NzbDirProviderExists already answers false while the
    // provider is being removed. Unregistering must come before the delete, or the registry would
    // be left with a dangling pointer.
    gProvider = nullptr;
    HxPKI::SPIRegistry::UnregisterDirProvider(p);
    delete p;
}

bool NzbDirProviderExists() {
    return gProvider != nullptr;
}
