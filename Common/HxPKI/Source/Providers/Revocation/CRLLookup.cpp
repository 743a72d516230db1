// What a CRL says of itself and of a certificate: an unknown critical extension of the list,
// and the lookup of the certificate among its entries.
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxCrypt/CRLs/CRLExtensions.h>

namespace HxCrypt {

// Reads what a CRL demands and what it says of one certificate. The first function finds a
// critical list extension other than the three handled here, which makes the CRL unusable for the
// checker. The second walks the entries for the certificate's issuer and serial number, then
// weighs reason and date against two times.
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

uint32_t LookupCertInCRL(const CRL& crl, const IBaseCert& cert, const HxUtil::CTime& t1,
                         const HxUtil::CTime& t2, HxUtil::CTime& revoked) {
    CCertName current = crl.getIssuer();
    const CCertName certIssuer = cert.getIssuer();
    const HxUtil::CMemBlob serial = cert.getSerialNumber();
    // Serial numbers are compared in place; only entries naming a certificate issuer and the
    // match are read.
    std::optional<CRLEntry> match;
    for (size_t i = 0, n = crl.entryCount(); i < n; ++i) {
        // In an indirect CRL the certificate issuer holds for the following entries until another
        // entry names a new one. If entry 0 names A and entry 1 names nobody, entry 1 is A's too,
        // so current must outlive the pass.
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
    // An entry without a reason code yields 0, which is still a revocation; kNotRevoked is a
    // separate value.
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
    // The revocation must not lie after t1, nor after t2 unless the reason is 1 (key compromise).
    // Revoked on day 10 with t1 day 20 and t2 day 5, reason 4 gives kNotRevoked, but reason 1 is
    // returned.
    if (!(t1 < date) && (!(t2 < date) || reason == 1)) {
        revoked = date;
        return reason;
    }
    return kNotRevoked;
}

} // namespace HxCrypt
