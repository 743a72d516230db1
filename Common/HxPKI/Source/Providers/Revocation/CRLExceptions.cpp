// The two exceptions of CRL checking: a CRL not used (with the CRL, when it can be read) and a
// CRL that could not be fetched from a location; each logs itself to the revocation log.
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxPKI/ServerNotice.h>
#include <HxUtil/Visitor.h>

#include <string>

namespace HxCrypt {

namespace {

// Carries the reason why a CRL was refused or could not be fetched, and logs it when the exception
// is first built. CRLExceptionImpl keeps a copy of the CRL, from which the issuer and the dates
// are read later as text. CRLDownloadExceptionImpl keeps the location as text, whether it was a
// name or a URI. Clone copies without logging again, and Matches compares content, so that equal
// failures can be recognised.
HxUtil::CText TimeText(const CRL& crl, bool next) {
    HxUtil::CTime t;
    const bool has = next ? crl.getNextUpdate(t) : crl.getThisUpdate(t);
    return has ? t.ToText(24) : HxUtil::CText();
}

} // namespace

// Without a CRL nothing is kept or logged. With one, the fields that the getters report later are
// read once on a copy; if that fails, the exception holds no CRL and its code becomes kOther,
// whatever code was passed.
CRLExceptionImpl::CRLExceptionImpl(const CRL* crl, int32_t code, const char* file, int32_t line)
    : CRLException(file, line), code_(code) {
    if (!crl) return;
    try {
        CRL copy(*crl);
        copy.getIssuer();
        HxUtil::CTime t;
        copy.getNextUpdate(t);
        copy.getThisUpdate(t);
        // Reached after all three reads succeeded, so a CRL held in crl_ has had its issuer and
        // dates read once.
        crl_.emplace(copy);
    } catch (...) {
        code_ = kOther;
        return;
    }
    HxPKI::GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                                     "CRL revocation checker exception: %d: ", code);
}

// rule_ is copied as a pointer, so its text must outlive every copy of the exception.
CRLExceptionImpl::CRLExceptionImpl(const CRLExceptionImpl& other)
    : CRLException(other), crl_(other.crl_), code_(other.code_), rule_(other.rule_) {}

std::string CRLExceptionImpl::Rule() const {
    // A rule text that was set takes precedence over the sentence chosen by the code.
    if (rule_) return rule_;
    switch (code_) {
    case kDates:
        return "the CRL is not valid at the time (thisUpdate after the certificate's notAfter, "
               "or nextUpdate before its notBefore)";
    case kIssuer:
        return "the CRL's issuer is neither the certificate's issuer nor the CRL issuer its "
               "distribution point names";
    case kScope:
        return "the CRL's issuing distribution point does not cover the certificate";
    case kNoValidIssuer:
        return "the CRL's signature does not verify with a valid certificate of its issuer";
    case kUnknownCritical:
        return "the CRL has a critical extension that is not known";
    case kDelta:
        return "the CRL is a delta CRL, which is not used";
    default:
        return "the CRL cannot be read";
    }
}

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
    // Two exceptions without a CRL match on the code alone; one with and one without do not.
    // Otherwise the encoded CRLs must be equal byte for byte, so kScope for two different CRLs
    // stays two failures.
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
// Said once per location and code, however often the location is tried, and not at all for a
// server whose failure was told with its cause already.
void LogDownload(int32_t code, const HxUtil::CText& location) {
    const std::string where = HxUtil::ToString(location).c_str();
    if (!HxPKI::FirstNotice("CRL server " + where)) return;
    if (!HxPKI::FirstNotice("CRL download error " + std::to_string(code) + " " + where)) return;
    HxPKI::GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                                     "CRL download error: %d from location: %s", code,
                                     HxUtil::ToString(location).c_str());
}
} // namespace

// The name is turned into text at once, so that logging and Matches treat it just like a URI
// location.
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
    // The location is compared as text along with the code: the same URI failing with two codes
    // gives two distinct errors.
    return o && o->code_ == code_ && HxUtil::EqualText(o->location_, location_);
}

} // namespace HxCrypt
