#include "CACertPredicates.h"

#include <HxCrypt/CertExtensions.h>
#include <HxCrypt/CertName.h>

bool DefinitelyCACertPredicate::test(const HxCrypt::CCert& cert) const {
    if (auto* basic = HxCrypt::getCertExtension<HxCrypt::CBasicConstraints>(cert))
        if (basic->isCA()) return true;
    if (auto* usage = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert))
        return usage->isSet(5) || usage->isSet(6);
    return false;
}

bool ProbablyCACertPredicate::test(const HxCrypt::CCert& cert) const {
    if (DefinitelyCACertPredicate().test(cert)) return true;
    return !HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert) &&
           cert.getSubject() == cert.getIssuer();
}
