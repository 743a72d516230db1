// Trust records, queries and the query matcher.
#include <HxPKI/CertQuery.h>
#include <HxPKI/PrefContext.h>

#include "GraphInternal.h"
#include "Jq_PrefsImpl.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {
// Decides which certificates answer a search and combines what several sources say about one
// certificate. A CertQueryMatcher is built once from a query, takes missing criteria from the
// subject certificate, and then tests candidates one at a time, with the signature over the
// subject as the last check. CertInfo records accumulate through Merge and are replaced through
// Assign.
const CAuthorityKeyIdentifier* GetAuthorityKeyIdentifier(IExtensions& extensions) {
    return getExtensionValue<CAuthorityKeyIdentifier>(extensions);
}
} // namespace HxCrypt

namespace HxPKI {

CertInfo::CertInfo() = default;

CertInfo::CertInfo(uint32_t flags, const char* sourceId) : trustFlags(flags) {
    if (sourceId) sources.PutString("0", sourceId);
}

void CertInfo::Merge(const CertInfo& other) {
    trustFlags |= other.trustFlags;
    for (const HxCrypt::COID& p : other.policies)
        policies.insert(p);
    // Source ids are numbered "0", "1" and so on. The other record's are appended after this
    // one's: with two ids here, its "0" becomes "2". Copying stops at the first missing number.
    for (uint32_t i = 0; i < other.sources.NumKeys(); ++i) {
        const std::string key = Decimal(i);
        if (!other.sources.KnownKey(key.c_str())) break;
        sources.PutString(Decimal(sources.NumKeys()).c_str(), other.sources.GetString(key.c_str()));
    }
    initialPolicyMappingInhibit = initialPolicyMappingInhibit || other.initialPolicyMappingInhibit;
    initialExplicitPolicy = initialExplicitPolicy || other.initialExplicitPolicy;
    initialAnyPolicyInhibit = initialAnyPolicyInhibit || other.initialAnyPolicyInhibit;
}

void CertInfo::Assign(const CertInfo& other) {
    if (this == &other) return;
    // Merging into an empty record first means that nothing of the old flags, policies or ids
    // survives, unlike a direct Merge.
    CertInfo fresh;
    fresh.Merge(other);
    trustFlags = fresh.trustFlags;
    policies = fresh.policies;
    sources = fresh.sources;
    initialPolicyMappingInhibit = fresh.initialPolicyMappingInhibit;
    initialExplicitPolicy = fresh.initialExplicitPolicy;
    initialAnyPolicyInhibit = fresh.initialAnyPolicyInhibit;
}

// Compares names only; whether the certificate's own key signed it is not checked here. An
// attribute certificate is never self-issued.
bool IsSelfIssued(const HxCrypt::IBaseCert& cert) {
    return cert.isPublicKeyCert() && cert.getIssuer() == cert.getSubject();
}

CertQueryMatcher::CertQueryMatcher(const CertQuery& query) {
    if (query.subject) subject_.emplace(*query.subject);
    if (query.issuerName)
        issuerName_.emplace(*query.issuerName);
    else if (subject_)
        issuerName_.emplace(subject_->getIssuer());
    // An identifier given in the query wins over the one in the subject's extension. With neither,
    // matching falls back to the issuer name.
    if (query.authorityKeyId) {
        keyIdentifier_.emplace(*query.authorityKeyId, false);
    } else if (subject_) {
        auto* aki = HxCrypt::GetAuthorityKeyIdentifier(subject_->getExtensions());
        if (aki && aki->keyIdentifier()) keyIdentifier_.emplace(*aki->keyIdentifier());
    }
    if (query.keyHash) keyHash_.emplace(*query.keyHash);
    requireSignature_ = Jq_PrefsGetBool("Orvane_ChainBuilder", "RequireValidSigForChaining", false);
}

bool CertQueryMatcher::Matches(const HxCrypt::IBaseCert& candidate) const {
    // A query without criteria matches nothing, not everything.
    if (!keyHash_ && !keyIdentifier_ && !issuerName_ && !subject_) return false;
    // A key hash decides alone: neither names nor the subject's signature are looked at after it.
    if (keyHash_) {
        if (!candidate.isPublicKeyCert()) return false;
        return HxUtil::EqualMem(
            candidate.getPublicKey().computeKeyIdentifier(HxCrypt::SHA1AlgorithmID()), *keyHash_);
    }
    if (keyIdentifier_) {
        if (!HxCrypt::certMatchesKeyIdentifier(*keyIdentifier_, candidate)) return false;
        // An identifier is only a claim: the candidate's key must still verify the subject.
        // The names are compared only when signatures are required for chaining.
        if (!requireSignature_) return SignsSubject(candidate);
    }
    // Reached without a key identifier, or with one when signatures are required; the name must
    // then agree as well.
    if (issuerName_ && !(candidate.getSubject() == *issuerName_)) return false;
    return SignsSubject(candidate);
}

bool CertQueryMatcher::SignsSubject(const HxCrypt::IBaseCert& candidate) const {
    if (!subject_) return true;
    try {
        // A DSA key may take its parameters from its own issuer, so it is not tried here.
        const HxCrypt::COID alg = subject_->getSignatureAlgorithm().getType();
        if (alg.is(HxCrypt::OIDRow::kIdDsaWithSha1) || alg.is(HxCrypt::OIDRow::kIdDsa))
            return true;
        HxCrypt::CPublicKey key = candidate.getPublicKey();
        return VerifyCertSignature(*subject_, key);
    } catch (...) {
        // A key that cannot be read or used makes the candidate a mismatch and does not end the
        // search.
        return false;
    }
}

AttrCertQueryMatcher::AttrCertQueryMatcher(const CertQuery& query) {
    if (query.subject) subject_.emplace(*query.subject);
}

// Needs a subject in the query: without one, no attribute certificate matches.
bool AttrCertQueryMatcher::Matches(const HxCrypt::IBaseCert& attrCert) const {
    auto* ac = dynamic_cast<const HxCrypt::CAttrCert*>(&attrCert);
    return subject_ && ac && ac->isHolder(*subject_);
}

} // namespace HxPKI
