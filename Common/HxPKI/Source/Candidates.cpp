// Issuer candidate sets.
#include <HxPKI/Candidates.h>
#include <HxPKI/Context.h>

#include <HxCrypt/Algorithms/DERValue.h>

namespace HxCrypt {

// Gathers the certificates that may have issued a subject, keyed by their DER so that each is held
// once. The longer findIssuerCandidates turns its arguments into a CertQuery and calls the shorter
// one, which empties the set and lets the source write into it.
void CandidateSet::Put(const HxUtil::CMemBlob& der, const HxPKI::CertInfo& info) {
    CCert cert(der);
    const HxUtil::CMemBlob key = cert.getEncoded();
    auto it = map_.find(key);
    if (it != map_.end()) {
        // A certificate found again adds to its entry: trust flags 1 and 2 become 3, and the
        // source ids are appended.
        it->second.second.Merge(info);
        return;
    }
    HxPKI::CertInfo copy;
    copy.Assign(info);
    map_.emplace(key, Entry(std::move(cert), std::move(copy)));
}

void findIssuerCandidates(HxPKI::Context& context, const HxPKI::CertQuery& query,
                          CandidateSet& set, HxPKI::ICertSource& source) {
    set.Clear();
    CandidateOutputIterator out(set);
    source.FindCerts(context, query, out);
}

void findIssuerCandidates(HxPKI::Context& context, const CCert* subject, const CCertName* issuer,
                          const HxUtil::IConstMem* authorityKeyId, const HxUtil::IConstMem* keyHash,
                          CandidateSet& set, HxPKI::ICertSource& source) {
    HxPKI::CertQuery query;
    // A null argument leaves its field unset, and the matcher then derives that criterion from the
    // subject or does without it.
    if (subject) query.subject = subject->getEncoded();
    if (issuer) query.issuerName = EncodeToBlob(*issuer);
    if (authorityKeyId) query.authorityKeyId = HxUtil::CMemBlob(*authorityKeyId);
    if (keyHash) query.keyHash = HxUtil::CMemBlob(*keyHash);
    findIssuerCandidates(context, query, set, source);
}

} // namespace HxCrypt
