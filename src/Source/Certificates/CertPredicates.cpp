// Encryption, signing, Identrus signing and validity-date predicates.
#include "CertPredicates.h"

#include "StringTable.h"

#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxUtil/Time.h>

namespace {

// Sets the reason and answers false, so that a test can refuse in one return statement.
bool Refuse(CHxText& reason, uint16_t number) {
    reason = CHxText(number);
    return false;
}

uint16_t Number(const char* key) {
    return static_cast<uint16_t>(StringTableNumber(key));
}

HxCrypt::COID Dotted(const char* text) {
    return HxCrypt::COID::fromDotted(text);
}

} // namespace

bool EncryptionCertPredicate::test(const HxCrypt::CCert& cert, CHxText& reason) const {
    using namespace HxCrypt;
    auto* bc = getCertExtension<CBasicConstraints>(cert);
    if (bc && bc->isCA()) return Refuse(reason, 1373);
    // The key's algorithm may be given as a signature OID, which is judged by the key OID it maps
    // to; when the mapping is empty, the certificate's own OID is compared.
    const COID key = signatureOIDToKeyOID(cert.getPublicKey().getKeyAlgorithmOID());
    const COID keyOID = key.empty() ? cert.getPublicKey().getKeyAlgorithmOID() : key;
    if (!keyOID.is(OIDRow::kRsaEncryption)) return Refuse(reason, 1372);
    auto* ku = getCertExtension<CUsageBits>(cert);
    // Missing usage bits do not refuse. When they are present, one of bits 2 and 3 is enough.
    if (ku && !ku->isSet(3) && !ku->isSet(2)) return Refuse(reason, 1374);
    auto* eku = getCertExtension<CExtendedKeyUsage>(cert);
    // This entry accepts at once, so the two OIDs below no longer count against the certificate.
    if (eku && eku->contains(Dotted("2.5.29.37.0"))) return true;
    if (!ku && eku &&
        (eku->contains(Dotted("1.3.6.1.4.1.311.10.3.4.1")) ||
         eku->contains(Dotted("1.3.6.1.4.1.311.10.3.4"))))
        return false;
    return true;
}

bool SigningCertPredicate::test(const HxCrypt::CCert& cert, CHxText& reason) const {
    using namespace HxCrypt;
    auto* bc = getCertExtension<CBasicConstraints>(cert);
    if (bc && bc->isCA()) {
        reason = CHxText(Number("IDS_CertIsCA"));
        return false;
    }
    auto* usage = getCertExtension<CUsageBits>(cert);
    // Either bit is enough here, and a certificate without usage bits passes.
    if (usage && !usage->isSet(0) && !usage->isSet(1)) {
        reason = CHxText(Number("IDS_NotAnSigningCert"));
        return false;
    }
    return true;
}

bool IdentrusSigningCertPredicate::test(const HxCrypt::CCert& cert, CHxText& reason) const {
    using namespace HxCrypt;
    auto* policies = getCertExtension<CCertificatePolicies>(cert, OIDRow::kCertificatePolicies);
    // The rule binds certificates with a policy under the arc; without policies, or with policies
    // elsewhere, the answer is true.
    if (!policies) return true;
    const COID identrus = Dotted("1.2.840.114021.1");
    bool under = false;
    for (const CTVPair* p : *policies)
        under = under || oidWithinArc(p->getType(), identrus);
    if (!under) return true;
    auto* ku = getCertExtension<CUsageBits>(cert);
    if (!ku) return false;
    // Both bits are required, where SigningCertPredicate takes either: bit 0 alone passes there
    // and is refused here with 1375.
    if (!ku->isSet(0) || !ku->isSet(1)) return Refuse(reason, 1375);
    return true;
}

bool ValidityDatePredicate::test(const HxCrypt::CCert& cert, CHxText& reason) const {
    // The clock is read once for all comparisons below. The limits are inclusive: a time equal to
    // notBefore or notAfter still passes.
    const HxUtil::CTime now;
    if (now < cert.getNotBefore()) return Refuse(reason, 1368);
    if (cert.getNotAfter() < now) return Refuse(reason, 1369);
    // The private key's period is optional, and so is either end of it; an absent end sets no
    // limit.
    if (auto* period = HxCrypt::getCertExtension<HxCrypt::CPrivateKeyUsagePeriod>(cert)) {
        if (period->notBefore() && now < *period->notBefore()) return Refuse(reason, 1370);
        if (period->notAfter() && *period->notAfter() < now) return Refuse(reason, 1371);
    }
    return true;
}
