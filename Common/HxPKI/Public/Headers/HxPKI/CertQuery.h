// The trust record a certificate source attaches to a certificate (CertInfo), the query of an
// issuer search (CertQuery) and the matcher that decides whether a certificate answers it.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <optional>

namespace HxCrypt {
// The certificate's authorityKeyIdentifier, decoded once and kept in the extension; null when
// there is none.
const CAuthorityKeyIdentifier* GetAuthorityKeyIdentifier(IExtensions& extensions);
} // namespace HxCrypt

namespace HxPKI {

class CertInfo {
public:
    // Trust 0, no policies, an empty source list, the three inputs false.
    CertInfo();
    // trustFlags and, when id is given, the one source id under "0".
    CertInfo(uint32_t trustFlags, const char* sourceId);

    // ORs the trust bits and the inputs, adds the policies and appends the source ids.
    void Merge(const CertInfo& other);
    // Clears this record, then merges other into it.
    void Assign(const CertInfo& other);

    uint32_t trustFlags = 0;
    HxUtil::STLSet<HxCrypt::COID> policies;
    HxUtil::CCab sources;
    bool initialPolicyMappingInhibit = false;
    bool initialExplicitPolicy = false;
    bool initialAnyPolicyInhibit = false;
};

// Four optional criteria: the certificate whose issuer is sought, an issuer name (DER), an
// authority key identifier (its octets) and a key hash (SHA-1 of the issuer's key bits).
class CertQuery {
public:
    std::optional<HxUtil::CMemBlob> subject;
    std::optional<HxUtil::CMemBlob> issuerName;
    std::optional<HxUtil::CMemBlob> authorityKeyId;
    std::optional<HxUtil::CMemBlob> keyHash;
};

// A query compiled: the subject decoded, the issuer name taken from the subject when the
// query names none, the key identifier from the subject's authorityKeyIdentifier when the query
// gives none, and "Orvane_ChainBuilder"/"RequireValidSigForChaining" read once.  A candidate
// that matches by key identifier or by name is an issuer only when its key verifies the
// subject's signature (not tried for DSA-signed subjects).
class CertQueryMatcher {
public:
    explicit CertQueryMatcher(const CertQuery& query);
    bool Matches(const HxCrypt::IBaseCert& candidate) const;
    // The key identifier that decides first, when no key hash does; null for none.
    const HxCrypt::CKeyIdentifier* KeyIdentifier() const {
        return keyHash_ || !keyIdentifier_ ? nullptr : &*keyIdentifier_;
    }

private:
    // Whether the candidate's key verifies the subject's signature; true without a subject.
    bool SignsSubject(const HxCrypt::IBaseCert& candidate) const;

    std::optional<HxCrypt::CCert> subject_;
    std::optional<HxCrypt::CCertName> issuerName_;
    std::optional<HxCrypt::CKeyIdentifier> keyIdentifier_;
    std::optional<HxUtil::CMemBlob> keyHash_;
    bool requireSignature_ = false;
};

// Matches attribute certificates whose holder is the query's subject certificate.
class AttrCertQueryMatcher {
public:
    explicit AttrCertQueryMatcher(const CertQuery& query);
    bool Matches(const HxCrypt::IBaseCert& attrCert) const;

private:
    std::optional<HxCrypt::CCert> subject_;
};

} // namespace HxPKI
