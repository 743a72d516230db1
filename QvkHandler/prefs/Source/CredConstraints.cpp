// Seed-value filters, the certificate-predicate adapter, their combinations, and the
// signing predicate.
#include <QvkHandler/CredConstraints.h>

#include "CabAccess.h"
#include "Errors.h"
#include "StringTable.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/Services.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

#include <TarvCabHFT.h>

#include <memory>

namespace {

constexpr const char* kFile = "CredConstraints";
// A seed-value entry of the wrong kind.
constexpr uint32_t kErrSeedValueShape = 0x10000001u;

uint16_t Number(const char* key) {
    return static_cast<uint16_t>(StringTableNumber(key));
}

[[noreturn]] void RethrowAsSeedValueError() {
    try {
        throw;
    } catch (const HxUtil::CErr& cause) {
        general_error error(StringTableNumber("IDS_ErrContextSeedValueConstraints"), kFile,
                            __LINE__);
        error.SetCause(cause);
        throw error;
    }
}

void Expect(const CHxCab& cab, const char* key, int32_t type) {
    const int32_t got = cab.GetType(key);
    const bool text = type == kTarvCabText && got == kTarvCabString;
    const bool number = type == kTarvCabInt && got == kTarvCabUns;
    if (got != type && !text && !number)
        throw HxUtil::SimpleException(kErrSeedValueShape, kFile, __LINE__);
}

CHxText ReadText(const CHxCab& cab, const char* key) {
    Expect(cab, key, kTarvCabText);
    if (cab.GetType(key) == kTarvCabString)
        return CHxText(cab.GetString(key), TextEncoding::PDFText);
    return QvkPrefs::TextCopy(cab, key);
}

// The elements of a sequence, read one by one.
template <class Read> void EachElement(const CHxCab& cab, const char* key, Read read) {
    Expect(cab, key, kTarvCabCab);
    const CHxCab sequence = QvkPrefs::CabCopy(cab, key);
    for (int32_t i = 0; sequence.HasKey(i); ++i)
        read(sequence, std::to_string(i));
}

bool SameText(const CHxText& a, const char* b) {
    return QvkPrefs::UTF8(a) == b;
}

RoamingServerLookup& RoamingLookup() {
    static RoamingServerLookup lookup;
    return lookup;
}

// Whether some chain of the certificate's graph, built over the directories of a new
// context and the listed issuers, holds one of them.
bool ChainsHoldAnIssuer(const HxCrypt::CCert& cert, const std::vector<HxCrypt::CCert>& issuers) {
    HxPKI::Context context;
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    HxCrypt::CertSourceFromSequence listed(issuers, 0);
    HxPKI::CertSourceComposition source(directories, listed);
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::BuildCertGraph(context, cert, source));
    std::vector<HxUtil::CMemBlob> wanted;
    for (const HxCrypt::CCert& issuer : issuers)
        wanted.push_back(issuer.getEncoded());
    for (auto chain = graph->ChainsBegin(); !(chain == graph->ChainsEnd()); ++chain)
        for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
            for (const HxUtil::CMemBlob& der : wanted)
                if (HxUtil::EqualMem(link->GetCertificate(), der)) return true;
    return false;
}

bool HasListedPolicy(const HxCrypt::CCert& cert, const std::vector<HxCrypt::COID>& oids) {
    using namespace HxCrypt;
    auto* policies = getCertExtension<CCertificatePolicies>(cert, OIDRow::kCertificatePolicies);
    if (!policies) return false;
    for (const CTVPair* policy : *policies)
        for (const COID& oid : oids)
            if (policy->getType() == oid) return true;
    return false;
}

} // namespace

namespace QvkPrefs {

std::string UTF8(const CHxText& text) {
    if (text.IsEmpty()) return {};
    return HxUtil::ToString(HxUtil::CConstText(text.Text())).c_str();
}

} // namespace QvkPrefs

void SetRoamingServerLookup(RoamingServerLookup lookup) {
    RoamingLookup() = std::move(lookup);
}

uint32_t KeyUsagePattern(const std::string& text) {
    uint32_t pattern = 0xFFFFFFFFu;
    for (size_t i = 0; i < text.size() && i < 16; ++i) {
        const uint32_t shift = static_cast<uint32_t>(2 * i);
        if (text[i] == '0')
            pattern &= ~(3u << shift);
        else if (text[i] == '1')
            pattern &= ~(2u << shift);
    }
    return pattern;
}

bool KeyUsageMatches(uint32_t pattern, const HxCrypt::CCert& cert) {
    auto* usage = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert);
    return usage && usage->matchesTemplate(pattern);
}

// --- SVConstraints ---

SVConstraints::SVConstraints(const CHxCab& seed) : COWPImpl(HxUtil::HostNew<SVConstraintsImpl>()) {
    try {
        SVConstraintsImpl& impl = *writable();
        if (seed.HasKey("subject"))
            EachElement(seed, "subject", [&](const CHxCab& s, const std::string& i) {
                Expect(s, i.c_str(), kTarvCabBinary);
                impl.subjects.push_back(s.GetBinary(i.c_str()));
            });
        if (seed.HasKey("issuer"))
            EachElement(seed, "issuer", [&](const CHxCab& s, const std::string& i) {
                Expect(s, i.c_str(), kTarvCabBinary);
                HxCrypt::CCert issuer(s.GetBinary(i.c_str()));
                issuer.getSerialNumber(); // decodes it: a damaged certificate fails here
                impl.issuers.push_back(issuer);
            });
        if (seed.HasKey("oid"))
            EachElement(seed, "oid", [&](const CHxCab& s, const std::string& i) {
                impl.oids.push_back(
                    HxCrypt::COID::fromDotted(QvkPrefs::UTF8(ReadText(s, i.c_str()))));
            });
        if (seed.HasKey("subjectDN"))
            EachElement(seed, "subjectDN", [&](const CHxCab& s, const std::string& i) {
                Expect(s, i.c_str(), kTarvCabCab);
                const CHxCab map = QvkPrefs::CabCopy(s, i.c_str());
                HxCrypt::CCertName name;
                for (int32_t k = 0; k < map.NumKeys(); ++k) {
                    const char* attribute = map.GetKeyAt(k);
                    if (!attribute) continue;
                    const CHxText value = ReadText(map, attribute);
                    const CHxText type(attribute, TextEncoding::PDFText);
                    name.addAttribute(
                        HxCrypt::attributeTypeFromText(HxUtil::CConstText(type.Text())),
                        HxUtil::CConstText(value.Text()));
                }
                impl.subjectDNs.push_back(name);
            });
        if (seed.HasKey("keyUsage"))
            EachElement(seed, "keyUsage", [&](const CHxCab& s, const std::string& i) {
                impl.keyUsages.push_back(KeyUsagePattern(QvkPrefs::UTF8(ReadText(s, i.c_str()))));
            });
        if (seed.HasKey("url")) impl.url = ReadText(seed, "url");
        if (seed.HasKey("urlType")) impl.urlType = ReadText(seed, "urlType");
        if (seed.HasKey("flags")) {
            Expect(seed, "flags", kTarvCabInt);
            impl.flags = static_cast<uint32_t>(seed.GetInt("flags", 0));
        }
    } catch (const HxUtil::CErr&) {
        RethrowAsSeedValueError();
    }
}

SVConstraints::SVConstraints(const SVConstraints& other)
    : ICredConstraints(), HxUtil::CBase(), COWPImpl(other) {}

bool SVConstraints::Matches(const HxPKI::Credential& credential) const {
    const SVConstraintsImpl& impl = **this;
    const HxCrypt::CCert& cert = credential.GetCertificate();
    if (!impl.subjects.empty()) {
        const HxUtil::CMemBlob der = cert.getEncoded();
        bool found = false;
        for (const HxUtil::CMemBlob& subject : impl.subjects)
            found = found || HxUtil::EqualMem(subject, der);
        if (!found) return false;
    }
    if (!impl.subjectDNs.empty()) {
        const HxCrypt::CCertName subject = cert.getSubject();
        bool found = false;
        for (const HxCrypt::CCertName& name : impl.subjectDNs)
            found = found || name.isWithin(subject);
        if (!found) return false;
    }
    if (!impl.keyUsages.empty()) {
        bool found = false;
        for (uint32_t pattern : impl.keyUsages)
            found = found || KeyUsageMatches(pattern, cert);
        if (!found) return false;
    }
    if (!impl.issuers.empty()) {
        if (!ChainsHoldAnIssuer(cert, impl.issuers)) return false;
        // Policies count only together with issuers, and then decide.
        if (!impl.oids.empty()) return HasListedPolicy(cert, impl.oids);
    }
    if (impl.urlRelaxed || impl.url.IsEmpty() || !SameText(impl.urlType, "Tqrv")) return true;
    const RoamingServerLookup& lookup = RoamingLookup();
    const std::optional<std::string> server = lookup ? lookup(credential) : std::nullopt;
    return server && *server == QvkPrefs::UTF8(impl.url);
}

bool SVConstraints::test(const HxPKI::Credential& credential) const {
    try {
        return Matches(credential);
    } catch (const HxUtil::CErr&) {
        RethrowAsSeedValueError();
    }
}

bool SVConstraints::test(const HxPKI::Credential& credential, CHxText& reason) const {
    if (test(credential)) return true;
    reason = CHxText(Number("IDS_CertDoesNotMeetSeedValue"));
    return false;
}

bool SVConstraints::relax() {
    SVConstraintsImpl& impl = *writable();
    using namespace SeedValueFlag;
    auto drop = [&](auto& list, uint32_t flag) {
        if (list.empty() || (impl.flags & flag)) return false;
        list.clear();
        return true;
    };
    if (drop(impl.subjects, kSubject) || drop(impl.subjectDNs, kSubjectDN) ||
        drop(impl.keyUsages, kKeyUsage) || drop(impl.oids, kOID) || drop(impl.issuers, kIssuer))
        return true;
    if (impl.urlRelaxed || impl.url.IsEmpty()) return false;
    if (!SameText(impl.urlType, "Tqrv") || (impl.flags & kURL)) return false;
    impl.urlRelaxed = true;
    return true;
}

std::pair<CHxText, CHxText> SVConstraints::getSeedValueURL() const {
    return {(*this)->url, (*this)->urlType};
}

bool SVConstraints::isOptional() const {
    const SVConstraintsImpl& impl = **this;
    using namespace SeedValueFlag;
    return !((!impl.subjects.empty() && (impl.flags & kSubject)) ||
             (!impl.issuers.empty() && (impl.flags & kIssuer)) ||
             (!impl.oids.empty() && (impl.flags & kOID)) ||
             (!impl.subjectDNs.empty() && (impl.flags & kSubjectDN)));
}

// --- CCredConstraints ---

CCredConstraintsImpl::CCredConstraintsImpl(const CCredConstraintsImpl& other) : kind(other.kind) {
    first = other.first ? other.first->clone() : nullptr;
    try {
        second = other.second ? other.second->clone() : nullptr;
    } catch (...) {
        delete first;
        throw;
    }
}

CCredConstraints::CCredConstraints() : COWPImpl(HxUtil::HostNew<CCredConstraintsImpl>()) {}

CCredConstraints::CCredConstraints(const ICredConstraints& only) : CCredConstraints() {
    writable()->first = only.clone();
}

CCredConstraints::CCredConstraints(const ICertConstraints& only) : CCredConstraints() {
    writable()->first = new CCredConstraintsFromCertConstraints(only);
}

CCredConstraints::CCredConstraints(const ICredConstraints& a, const ICredConstraints& b)
    : CCredConstraints(Op::kAnd, a, &b) {}

CCredConstraints::CCredConstraints(Op op, const ICredConstraints& a, const ICredConstraints* b)
    : CCredConstraints() {
    CCredConstraintsImpl* impl = writable();
    impl->kind = op;
    impl->first = a.clone();
    if (b && op != Op::kNot && op != Op::kSingle) impl->second = b->clone();
}

CCredConstraints::CCredConstraints(const CCredConstraints& other)
    : ICredConstraints(), HxUtil::CBase(), COWPImpl(other) {}

CCredConstraints& CCredConstraints::operator=(const CCredConstraints& other) {
    COWPImpl::operator=(other);
    return *this;
}

CCredConstraints& CCredConstraints::operator&=(const ICredConstraints& next) {
    CCredConstraints both(*this, next);
    return *this = both;
}

CCredConstraints& CCredConstraints::operator&=(const ICertConstraints& next) {
    return *this &= CCredConstraintsFromCertConstraints(next);
}

bool CCredConstraints::test(const HxPKI::Credential& credential) const {
    CHxText scratch;
    return test(credential, scratch);
}

bool CCredConstraints::test(const HxPKI::Credential& credential, CHxText& reason) const {
    const CCredConstraintsImpl& impl = **this;
    switch (impl.kind) {
    case Op::kSingle:
        return !impl.first || impl.first->test(credential, reason);
    case Op::kNot:
        return !(impl.first && impl.first->test(credential, reason));
    case Op::kOr: {
        CHxText scratch;
        if (impl.first && impl.first->test(credential, scratch)) return true;
        return impl.second && impl.second->test(credential, reason);
    }
    default:
        return (!impl.first || impl.first->test(credential, reason)) &&
               (!impl.second || impl.second->test(credential, reason));
    }
}

bool CCredConstraints::relax() {
    CCredConstraintsImpl* impl = writable();
    if (impl->first && impl->first->relax()) return true;
    return impl->second && impl->second->relax();
}

std::pair<CHxText, CHxText> CCredConstraints::getSeedValueURL() const {
    const CCredConstraintsImpl& impl = **this;
    if (!impl.first) return {CHxText(), CHxText()};
    auto url = impl.first->getSeedValueURL();
    if (url.first.IsEmpty() && impl.second) return impl.second->getSeedValueURL();
    return url;
}

bool CCredConstraints::hasSeedValues() const {
    const CCredConstraintsImpl& impl = **this;
    return (impl.first && impl.first->hasSeedValues()) || (impl.second && impl.second->hasSeedValues());
}

bool CCredConstraints::isOptional() const {
    const CCredConstraintsImpl& impl = **this;
    return (!impl.first || impl.first->isOptional()) && (!impl.second || impl.second->isOptional());
}
