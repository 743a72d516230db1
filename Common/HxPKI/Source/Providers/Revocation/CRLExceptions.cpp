// The types the CRL checker, its sources and the OCSP checker share: the exceptions of CRL
// checking, the result guard, the status words, the log, the caches and small name helpers.
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/CRLExtensions.h>
#include <HxUtil/Visitor.h>

namespace HxPKI {

const char* RevStatusToText(int32_t status) {
    switch (status) {
    case 0: return "Valid";
    case 1: return "Invalid";
    case 2: return "Unknown";
    case 3: return "Trouble";
    default: return "";
    }
}

namespace {
HxUtil::Logger* gRevocationLog = nullptr;
}

HxUtil::Logger& GetRevocationLog() {
    if (gRevocationLog) return *gRevocationLog;
    return PKILog(DefaultPrefContext());
}

void SetRevocationLog(HxUtil::Logger* log) {
    gRevocationLog = log;
}

RevResultGuard::RevResultGuard(HxUtil::CCab& results) : target_(results), snapshot_(results) {}

bool RevResultGuard::Restores(int32_t s, int32_t n) {
    return s == kRevValid || s == kRevInvalid || (s == kRevTrouble && n == kRevUnknown);
}

RevResultGuard::~RevResultGuard() {
    try {
        if (Restores(SPIUtils::GetRevStatus(snapshot_), SPIUtils::GetRevStatus(target_)))
            target_ = snapshot_;
    } catch (...) {
        // A cabinet that cannot be read back keeps what the scope wrote.
    }
}

} // namespace HxPKI

namespace HxCrypt {

namespace {

HxUtil::CText TimeText(const CRL& crl, bool next) {
    HxUtil::CTime t;
    const bool has = next ? crl.getNextUpdate(t) : crl.getThisUpdate(t);
    return has ? t.ToText(24) : HxUtil::CText();
}

} // namespace

CRLExceptionImpl::CRLExceptionImpl(const CRL* crl, int32_t code, const char* file, int32_t line)
    : CRLException(file, line), code_(code) {
    if (!crl) return;
    try {
        CRL copy(*crl);
        copy.getIssuer();
        HxUtil::CTime t;
        copy.getNextUpdate(t);
        copy.getThisUpdate(t);
        crl_.emplace(copy);
    } catch (...) {
        code_ = kOther;
        return;
    }
    HxPKI::GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                                     "CRL revocation checker exception: %d: ", code);
}

CRLExceptionImpl::CRLExceptionImpl(const CRLExceptionImpl& other)
    : CRLException(other), crl_(other.crl_), code_(other.code_) {}

void CRLExceptionImpl::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void CRLExceptionImpl::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* CRLExceptionImpl::Clone() const {
    return new CRLExceptionImpl(*this);
}

bool CRLExceptionImpl::Matches(const HxUtil::ChainedException* other) const {
    auto* o = dynamic_cast<const CRLExceptionImpl*>(other);
    if (!o || o->code_ != code_) return false;
    if (!crl_ || !o->crl_) return !crl_ && !o->crl_;
    return HxUtil::EqualMem(crl_->bytes(), o->crl_->bytes());
}

HxUtil::CText CRLExceptionImpl::GetIssuer() const {
    return crl_ ? crl_->getIssuer().toString() : HxUtil::CText();
}
HxUtil::CText CRLExceptionImpl::GetThisUpdate() const {
    return crl_ ? TimeText(*crl_, false) : HxUtil::CText();
}
HxUtil::CText CRLExceptionImpl::GetNextUpdate() const {
    return crl_ ? TimeText(*crl_, true) : HxUtil::CText();
}

namespace {
void LogDownload(int32_t code, const HxUtil::CText& location) {
    HxPKI::GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                                     "CRL download error: %d from location: %s", code,
                                     HxUtil::ToString(location).c_str());
}
} // namespace

CRLDownloadExceptionImpl::CRLDownloadExceptionImpl(const CCertName& dn, int32_t code,
                                                   const char* file, int32_t line)
    : CRLDownloadException(file, line), location_(dn.toString()), code_(code) {
    LogDownload(code, location_);
}

CRLDownloadExceptionImpl::CRLDownloadExceptionImpl(const HxUtil::IConstText& uri, int32_t code,
                                                   const char* file, int32_t line)
    : CRLDownloadException(file, line), location_(uri), code_(code) {
    LogDownload(code, location_);
}

void CRLDownloadExceptionImpl::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void CRLDownloadExceptionImpl::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* CRLDownloadExceptionImpl::Clone() const {
    return new CRLDownloadExceptionImpl(*this);
}
bool CRLDownloadExceptionImpl::Matches(const HxUtil::ChainedException* other) const {
    auto* o = dynamic_cast<const CRLDownloadExceptionImpl*>(other);
    return o && o->code_ == code_ && HxUtil::EqualText(o->location_, location_);
}

// --- caches ---

void InMemoryCRLCache::FindByDN(HxPKI::IPrefContext&, const CCertName& dn, Sink& out) {
    for (auto& [name, crl] : byDN_)
        if (name == dn) out.Put(crl);
}

void InMemoryCRLCache::FindByURI(HxPKI::IPrefContext&, const HxUtil::IConstText& uri, Sink& out) {
    auto it = byURI_.find(HxUtil::ToString(uri).c_str());
    if (it != byURI_.end()) out.Put(it->second);
}

void InMemoryCRLCache::StoreByDN(HxPKI::IPrefContext&, const CCertName& dn, const CRL& crl) {
    for (auto& [name, kept] : byDN_)
        if (name == dn) {
            kept = crl;
            return;
        }
    byDN_.emplace_back(dn, crl);
}

void InMemoryCRLCache::StoreByURI(HxPKI::IPrefContext&, const HxUtil::IConstText& uri,
                                  const CRL& crl) {
    byURI_.insert_or_assign(HxUtil::ToString(uri).c_str(), crl);
}

void InMemoryCRLCache::Store(HxPKI::IPrefContext& prefs, const CRL& crl) {
    StoreByDN(prefs, crl.getIssuer(), crl);
}

// --- small operations ---

bool HasUnknownCriticalCRLExtension(const CRL& crl) {
    IExtensions& exts = crl.getExtensions();
    for (auto it = exts.begin(); !(it == exts.end()); ++it) {
        if (!it->isCritical()) continue;
        const COID type = it->getType();
        if (!type.is(OIDRow::kAuthorityKeyIdentifier) && !type.is(OIDRow::kCRLNumber) &&
            !type.is(OIDRow::kIssuingDistributionPoint))
            return true;
    }
    return false;
}

bool IsDirectoryNameOf(const CGeneralName& general, const CCertName& name) {
    return general.type() == CGeneralName::kDirectoryName && general.getDirectoryName() == name;
}

CCertName AppendRDN(const CCertName& name, const CCertName& relative) {
    CCertNameImpl joined;
    for (const auto& a : name.impl().attributes())
        joined.append(std::make_unique<CCertNameImpl::RDNAttribute>(*a));
    bool first = true;
    for (const auto& a : relative.impl().attributes()) {
        auto copy = std::make_unique<CCertNameImpl::RDNAttribute>(*a);
        copy->setContinuesRDN(!first);
        first = false;
        joined.append(std::move(copy));
    }
    return CCertName(BER::encodeToBlob(joined.encodeFromAttributes()));
}

// --- the lookup of a certificate in a CRL ---

uint32_t LookupCertInCRL(const CRL& crl, const IBaseCert& cert, const HxUtil::CTime& t1,
                         const HxUtil::CTime& t2, HxUtil::CTime& revoked) {
    CCertName current = crl.getIssuer();
    const CCertName certIssuer = cert.getIssuer();
    const HxUtil::CMemBlob serial = cert.getSerialNumber();
    // Serial numbers are compared in place; only entries naming a certificate issuer and the
    // match are read.
    std::optional<CRLEntry> match;
    for (size_t i = 0, n = crl.entryCount(); i < n; ++i) {
        if (crl.entryHasCertificateIssuer(i)) {
            const CRLEntry entry = crl.entryAt(i);
            if (auto* issuer = getExtensionValue<CertificateIssuer>(entry.getExtensions())) {
                for (const CGeneralName* g : *issuer)
                    if (g->type() == CGeneralName::kDirectoryName) {
                        current = g->getDirectoryName();
                        break;
                    }
            }
        }
        if (crl.entrySerialIs(i, serial) && current == certIssuer) {
            match = crl.entryAt(i);
            break;
        }
    }
    if (!match) return kNotRevoked;
    uint32_t reason = 0;
    IExtensions& exts = match->getExtensions();
    for (auto it = exts.begin(); !(it == exts.end()); ++it) {
        const COID type = it->getType();
        if (type.is(OIDRow::kReasonCode)) {
            reason = static_cast<uint32_t>(getExtensionValue<ReasonCode>(exts)->code());
        } else if (type.is(OIDRow::kHoldInstructionCode) || type.is(OIDRow::kInvalidityDate) ||
                   type.is(OIDRow::kCertificateIssuer)) {
            continue;
        } else if (it->isCritical()) {
            throw CRLExceptionImpl(&crl, CRLExceptionImpl::kUnknownCritical, "CRLLookup", __LINE__);
        }
    }
    const HxUtil::CTime date = match->getRevocationDate();
    if (!(t1 < date) && (!(t2 < date) || reason == 1)) {
        revoked = date;
        return reason;
    }
    return kNotRevoked;
}

} // namespace HxCrypt
