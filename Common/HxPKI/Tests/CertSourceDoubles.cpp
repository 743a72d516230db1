// Chain building's trust records, query matcher and cabinet source, until they come: the
// cabinet source answers every certificate it holds, in key order, with its trust bits and
// identifier; the attribute-certificate matcher takes those whose holder is the query's
// subject.
#include "../Source/Providers/CertSourceDecl.h"

#include <HxCrypt/CertAttr.h>

#include <string>

namespace HxPKI {

CertInfo::CertInfo() = default;

CertInfo::CertInfo(uint32_t flags, const char* sourceId) : trustFlags(flags) {
    if (sourceId) sources.PutString("0", sourceId);
}

void CertInfo::Merge(const CertInfo& other) {
    trustFlags |= other.trustFlags;
    for (const HxCrypt::COID& p : other.policies)
        policies.insert(p);
    for (uint32_t i = 0; i < other.sources.NumKeys(); ++i)
        sources.PutString(std::to_string(sources.NumKeys()).c_str(),
                          other.sources.GetString(std::to_string(i).c_str()));
}

void CertInfo::Assign(const CertInfo& other) {
    CertInfo fresh;
    fresh.Merge(other);
    trustFlags = fresh.trustFlags;
    policies = fresh.policies;
    sources = fresh.sources;
}

AttrCertQueryMatcher::AttrCertQueryMatcher(const CertQuery& query) {
    if (query.subject) subject_.emplace(*query.subject);
}

bool AttrCertQueryMatcher::Matches(const HxCrypt::IBaseCert& attrCert) const {
    auto* ac = dynamic_cast<const HxCrypt::CAttrCert*>(&attrCert);
    return subject_ && ac && ac->isHolder(*subject_);
}

CertSourceFromJqCab::CertSourceFromJqCab(const HxUtil::CCab& cab, uint32_t trustFlags,
                                         const char* sourceId)
    : cab_(cab), trust_(trustFlags) {
    if (sourceId) id_ = sourceId;
}

void CertSourceFromJqCab::FindCerts(HxUtil::MultiSession&, const CertQuery&, CertSink& out) {
    for (uint32_t i = 0; i < cab_.NumKeys(); ++i)
        out.Put({cab_.GetBinary(std::to_string(i).c_str()),
                 CertInfo(trust_, id_ ? id_->c_str() : nullptr)});
}

bool CertSourceFromJqCab::GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem& der,
                                      CertInfo& info) {
    for (uint32_t i = 0; i < cab_.NumKeys(); ++i) {
        if (!HxUtil::EqualMem(cab_.GetBinary(std::to_string(i).c_str()), der)) continue;
        info.Merge(CertInfo(trust_, id_ ? id_->c_str() : nullptr));
        return true;
    }
    return false;
}

} // namespace HxPKI
