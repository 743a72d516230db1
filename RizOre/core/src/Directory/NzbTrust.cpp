// The address book's trust services for sibling plug-ins: whether a certificate is trusted,
// its effective trust under its chain, its holders by subject name, the certificates of given
// trust, and a chain built and validated over the book.
#include "NzbBook.h"

#include "RizOre/Directory/NzbDirectory.h"
#include "RizOre/State/CRizOreGlobal.h"

#include "CHxText.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Services.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Book = CQvkAddressBook;
constexpr uint32_t kPrivileged = 0x04 | 0x10 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000;
constexpr uint32_t kRootLimited = 0x02 | 0x08;

HxUtil::CConstMem Bytes(const uint8_t* der, int32_t length) {
    return HxUtil::CConstMem(der, static_cast<uint32_t>(length));
}

// The chain without its first certificate, keyed "0", "1", ... again.
CHxCab WithoutFirst(const CHxCab& chain) {
    CHxCab rest;
    rest.EnsureCab();
    for (int32_t i = 1; chain.HasKey(i); ++i)
        rest.PutBinary(i - 1, chain.GetBinary(i));
    return rest;
}

// A cabinet to hand on: a copy of the caller's, or a new empty one.
CHxCab CopyOf(TarvCab cab) {
    CHxCab copy(cab);
    copy.EnsureCab();
    return copy;
}

void AppendDer(CHxCab& out, const HxUtil::IConstMem& der) {
    out.PutBinary(std::to_string(out.NumKeys()).c_str(), der);
}

// Runs body with the book and the caller's cabinet; nothing without either.
template <class F> void WithBookAndCab(TarvCab out, F&& body) {
    if (!out) return;
    CNzbBorrowedBook borrowed;
    if (!borrowed.Book()) return;
    CHxCab cab = CHxCab::Borrow(out);
    body(*borrowed.Book(), cab);
}

} // namespace

uint16_t NzbIsTrustedCertificate(const uint8_t* der, int32_t length) {
    if (!der || length <= 0) return 0;
    CNzbBorrowedBook borrowed;
    Book* book = borrowed.Book();
    if (!book) return 0;
    std::unique_ptr<Book::Certificate> entry = book->FindCertificate(Bytes(der, length));
    return entry && (entry->GetTrust() & 0x20) ? 1 : 0;
}

void NzbFindCertsBySubject(const uint8_t* name, int32_t length, TarvCab out) {
    if (!name || length <= 0) return;
    WithBookAndCab(out, [&](Book& book, CHxCab& cab) {
        book.CertificatesBySubject(Bytes(name, length), cab);
    });
}

void NzbGetCertificates(uint32_t mask, TarvCab out) {
    WithBookAndCab(out, [&](Book& book, CHxCab& cab) {
        Book::IDList ids;
        book.ListEntryIDs(Book::kCertificate, ids);
        for (int32_t id : ids) {
            std::unique_ptr<Book::ABE> e = book.GetEntry(id);
            if (!e) continue;
            Book::Certificate cert(*e);
            if (mask == 0 || (static_cast<uint32_t>(cert.GetTrust()) & mask))
                AppendDer(cab, cert.GetCert());
        }
    });
}

namespace {
// The first trusted chain (path-valid too when strict) of the certificate over the source,
// written from the certificate up into chain; whether there was one.
int32_t WriteTrustedChain(HxPKI::Context& context, const HxCrypt::CCert& cert,
                          HxPKI::ICertSource& source, TarvCab chain, bool strict) {
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::BuildCertGraph(context, cert, source));
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    HxPKI::Services::ValidateGraph(context, *prefs, *graph, source, HxUtil::CTime());
    HxPKI::ChainIterator found = strict ? HxPKI::GetPathValidAndTrustedChains(*graph)
                                        : HxPKI::GetTrustedChains(*graph);
    const HxPKI::ChainIterator end = strict ? HxPKI::GetPathValidAndTrustedChainsEnd(*graph)
                                            : HxPKI::GetTrustedChainsEnd(*graph);
    if (found == end) return 0;
    std::vector<const HxPKI::IChainLink*> links;
    for (HxPKI::LinkIterator it = found->LinksBegin(); !(it == found->LinksEnd()); ++it)
        links.push_back(&*it);
    HxUtil::CCab out(chain);
    HxPKI::Chain2CabOutputIter put(out, 0);
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        put.Put(**it);
    return 1;
}
} // namespace

int32_t NzbBuildCertChain(const uint8_t* der, int32_t length, TarvCab roots, TarvCab certificates,
                          TarvCab chain, uint32_t flags1, uint32_t flags2) {
    if (!der || length <= 0 || !chain) return 0;
    const HxCrypt::CCert cert(Bytes(der, length));
    const CHxCab rootCopy = CopyOf(roots), otherCopy = CopyOf(certificates);
    const HxUtil::CCab rootCab(rootCopy.Cab()), otherCab(otherCopy.Cab());
    HxPKI::CertSourceFromJqCab trusted(rootCab, 1, nullptr), untrusted(otherCab, 0, nullptr);
    HxPKI::Context context;
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    HxPKI::CertSourceComposition source =
        HxPKI::MakeCertSourceComposition3(trusted, untrusted, directories);
    return WriteTrustedChain(context, cert, source, chain, flags1 == 0 && flags2 == 0);
}

int32_t NzbBuildCertChainFrom(const HxCrypt::CCert& cert, HxPKI::ICertSource& extra, TarvCab chain,
                              bool strict) {
    if (!chain) return 0;
    HxPKI::Context context;
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    HxPKI::CertSourceComposition source(extra, directories);
    return WriteTrustedChain(context, cert, source, chain, strict);
}

uint32_t NzbGetCertTrust(const uint8_t* der, int32_t length, TarvCab chain, TarvCab certificates) {
    if (!der || length <= 0) return 0;
    CHxCab built;
    if (chain) {
        built = CHxCab(chain);
    } else {
        CHxCab roots, others = CopyOf(certificates);
        NzbGetCertificates(0x40, roots.Cab());
        NzbGetCertificates(0, others.Cab());
        built.EnsureCab();
        if (!NzbBuildCertChain(der, length, roots.Cab(), others.Cab(), built.Cab(), 0, 0))
            return 0;
    }
    if (built.IsEmpty() || !built.HasKey(0)) return 0;
    CNzbBorrowedBook borrowed;
    Book* book = borrowed.Book();
    if (!book) return 0;
    const uint32_t a = static_cast<uint32_t>(book->InheritedTrust(built));
    // Only under the first built-in root do the key purposes limit the bits 0x02 (certified
    // documents) and 0x08; the chain without its first certificate must allow them too.
    uint32_t u = GetBuiltInRootUsage(built);
    if (built.HasKey(1) && (u & kRootLimited))
        u &= GetBuiltInRootUsage(WithoutFirst(built)) | ~kRootLimited;
    uint32_t result = a & 0x60;
    result |= a & u & kRootLimited;
    result |= a & kPrivileged;
    if (!(result & 0x02)) result &= ~kPrivileged;
    return result;
}

void NzbTrustAuthor(const CHxCab& certificates) {
    CNzbBorrowedBook borrowed; // saved when given back changed
    Book* book = borrowed.Book();
    if (!book || !certificates.HasKey(0)) return;
    const HxUtil::CMemBlob signer = certificates.GetBinary(0);
    if (std::unique_ptr<Book::Certificate> held = book->FindCertificate(signer)) {
        held->SetTrust(held->GetTrust() | 0x04);
        return;
    }
    // Never a trusted root this way: the anchor bit of the chain's trust stays behind.
    book->AddCertificate(signer, (book->InheritedTrust(certificates) & ~0x40) | 0x04, 1);
}
