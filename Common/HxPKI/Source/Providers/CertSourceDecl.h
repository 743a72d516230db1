// The certificate sources and query records the directory provider answers with, as chain
// building declares them (CertInfo, CertQuery, AttrCertQueryMatcher, CertSourceFromJqCab).
#pragma once
#include <HxPKI/CertSource.h>

#include <HxCrypt/Cert.h>
#include <HxCrypt/OID.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <optional>
#include <string>

namespace HxPKI {

// What a source knows about one certificate. ChainBuilder writes trustFlags and sources into the
// link, while ValidateChain takes the policies and the three initial flags as extra policy inputs,
// and only when trustFlags is positive as a signed number.
class CertInfo {
public:
    CertInfo();
    CertInfo(uint32_t trustFlags, const char* sourceId);

    void Merge(const CertInfo& other);
    void Assign(const CertInfo& other);

    uint32_t trustFlags = 0;
    HxUtil::STLSet<HxCrypt::COID> policies;
    HxUtil::CCab sources;
    bool initialPolicyMappingInhibit = false;
    bool initialExplicitPolicy = false;
    bool initialAnyPolicyInhibit = false;
};

// An unset field was not asked for. For a public-key certificate the chain builder puts its whole
// encoding into subject, not just the subject name; for an attribute certificate it leaves subject
// unset and gives issuerName when that is a directory name.
class CertQuery {
public:
    std::optional<HxUtil::CMemBlob> subject;
    std::optional<HxUtil::CMemBlob> issuerName;
    std::optional<HxUtil::CMemBlob> authorityKeyId;
    std::optional<HxUtil::CMemBlob> keyHash;
};

class AttrCertQueryMatcher {
public:
    explicit AttrCertQueryMatcher(const CertQuery& query);
    bool Matches(const HxCrypt::IBaseCert& attrCert) const;

private:
    std::optional<HxCrypt::CCert> subject_;
};

class CertSourceFromJqCab : public HxUtil::CBase, public ICertSource {
public:
    CertSourceFromJqCab(const HxUtil::CCab& cab, uint32_t trustFlags, const char* sourceId);
    void FindCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     CertInfo& info) override;

private:
    HxUtil::CCab cab_;
    // Plain bits, as in CertInfo::trustFlags.
    uint32_t trust_;
    std::optional<std::string> id_;
};

} // namespace HxPKI
