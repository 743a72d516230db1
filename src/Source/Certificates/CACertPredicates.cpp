/*
 * Tells whether a certificate is a CA's in two strengths, by its extensions alone or, when it has
 * no usage bits, also by equal subject and issuer; the predicate classes forward to these two
 * functions.
 */
#include "CACertPredicates.h"
#include "CACertificates.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/CertName.h>

bool IsDefinitelyCACert(const HxCrypt::CCert& cert) {
    if (auto* basic = HxCrypt::getCertExtension<HxCrypt::CBasicConstraints>(cert))
        if (basic->isCA()) return true;
    if (auto* usage = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert))
        return usage->isSet(5) || usage->isSet(6);
    return false;
}

bool IsProbablyCACert(const HxCrypt::CCert& cert) {
    if (IsDefinitelyCACert(cert)) return true;
    // Usage bits with neither 5 nor 6 set refuse the certificate even when it is self-issued.
    return !HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert) &&
           cert.getSubject() == cert.getIssuer();
}

bool DefinitelyCACertPredicate::test(const HxCrypt::CCert& cert) const {
    return IsDefinitelyCACert(cert);
}

bool ProbablyCACertPredicate::test(const HxCrypt::CCert& cert) const {
    return IsProbablyCACert(cert);
}
