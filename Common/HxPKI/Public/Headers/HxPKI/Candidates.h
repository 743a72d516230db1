// Issuer candidates: what a certificate source answers to a query, collected without
// duplicates and ordered by DER encoding (shorter first, then byte-wise).
#pragma once
#include <HxPKI/CertQuery.h>
#include <HxPKI/CertSource.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/MemBlob.h>

#include <map>
#include <optional>
#include <utility>

namespace HxPKI {
class Context;
}

namespace HxCrypt {

struct DerOrder {
    bool operator()(const HxUtil::CMemBlob& a, const HxUtil::CMemBlob& b) const {
        return HxUtil::CompareMem(a, b);
    }
};

class CandidateSet {
public:
    using Entry = std::pair<CCert, HxPKI::CertInfo>;
    using Map = std::map<HxUtil::CMemBlob, Entry, DerOrder>;

    // Inserts, or merges info into the record of the certificate with the same DER.
    void Put(const HxUtil::CMemBlob& der, const HxPKI::CertInfo& info);
    void Clear() { map_.clear(); }
    bool Empty() const { return map_.empty(); }
    size_t Size() const { return map_.size(); }
    Map::iterator begin() { return map_.begin(); }
    Map::iterator end() { return map_.end(); }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }
    Map::iterator Erase(Map::iterator it) { return map_.erase(it); }

private:
    Map map_;
};

class CandidateOutputIterator : public HxUtil::CBase, public HxPKI::CertSink {
public:
    explicit CandidateOutputIterator(CandidateSet& set) : set_(&set) {}
    HxPKI::CertSink* Clone() const override { return new CandidateOutputIterator(*this); }
    void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& pair) override {
        set_->Put(pair.first, pair.second);
    }

private:
    CandidateSet* set_;
};

// Empties set, then asks source for the query's matches.
void findIssuerCandidates(HxPKI::Context& context, const HxPKI::CertQuery& query,
                          CandidateSet& set, HxPKI::ICertSource& source);
// The query from the parts given, then findIssuerCandidates.
void findIssuerCandidates(HxPKI::Context& context, const CCert* subject, const CCertName* issuer,
                          const HxUtil::IConstMem* authorityKeyId, const HxUtil::IConstMem* keyHash,
                          CandidateSet& set, HxPKI::ICertSource& source);

} // namespace HxCrypt
