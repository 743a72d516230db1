// Digital-ID filters: does a digital ID (HxPKI::Credential) qualify for an operation.  One
// family on the certificate constraints' IConstraints (CertConstraints.h of the plug-in
// bridge):
//   SVConstraints                       the certificate seed values of a signature field
//   CCredConstraintsFromCertConstraints a certificate predicate applied to the ID's certificate
//   CCredConstraints                    one filter, or two combined (and, or, not)
// Optional seed values can be dropped one at a time (relax); copies made before a relax
// keep theirs.  Errors while reading a seed-value cabinet or while matching become
// general_error "IDS_ErrContextSeedValueConstraints" carrying the error as cause.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "CertConstraints.h"
#include "CertPredicates.h" // SigningCertPredicate

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/Credential.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PImpl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ICredConstraints : public IConstraints<HxPKI::Credential> {
public:
    using IConstraints<HxPKI::Credential>::test;
    // Drops one optional seed-value constraint; true when one was dropped.
    virtual bool relax() { return false; }
    // The seed value's URL and URL type; both empty when none.
    virtual std::pair<CHxText, CHxText> getSeedValueURL() const { return {CHxText(), CHxText()}; }
    virtual bool hasSeedValues() const { return false; }
    // False while a required subject, issuer, policy or subject-name constraint is in force:
    // a new digital ID could not pass.
    virtual bool isOptional() const { return true; }
    virtual ICredConstraints* clone() const = 0;
};

// Seed-value flags: the constraint is required.
namespace SeedValueFlag {
constexpr uint32_t kSubject = 0x01;
constexpr uint32_t kIssuer = 0x02;
constexpr uint32_t kOID = 0x04;
constexpr uint32_t kSubjectDN = 0x08;
constexpr uint32_t kKeyUsage = 0x20;
constexpr uint32_t kURL = 0x40;
} // namespace SeedValueFlag

// A key-usage text ("1X0...") as a pattern: two bits per position, 00 clear, 01 set, 11 any.
uint32_t KeyUsagePattern(const std::string& text);
// Whether the certificate has a key-usage extension that the pattern accepts (positions 0-8).
bool KeyUsageMatches(uint32_t pattern, const HxCrypt::CCert& cert);

struct SVConstraintsImpl {
    std::vector<HxUtil::CMemBlob> subjects;
    std::vector<HxCrypt::COID> oids;
    std::vector<HxCrypt::CCertName> subjectDNs;
    std::vector<uint32_t> keyUsages;
    CHxText url;
    CHxText urlType;
    bool urlRelaxed = false;
    std::vector<HxCrypt::CCert> issuers;
    uint32_t flags = 0;
};

class SVConstraints : public ICredConstraints,
                      public HxUtil::CBase,
                      public HxUtil::COWPImpl<SVConstraintsImpl> {
public:
    // Reads the seed-value cabinet: "subject" (binary certificates), "issuer" (binary
    // certificates), "oid" (dotted texts), "subjectDN" (maps of attribute name to text),
    // "keyUsage" (texts), "url", "urlType" (texts), "flags" (integer); absent keys leave
    // their constraint empty.
    explicit SVConstraints(const CHxCab& seedValues);
    SVConstraints(const SVConstraints& other);

    using ICredConstraints::test;
    bool test(const HxPKI::Credential& credential) const override;
    // On refusal the reason is "IDS_CertDoesNotMeetSeedValue".
    bool test(const HxPKI::Credential& credential, CHxText& reason) const override;
    bool relax() override;
    std::pair<CHxText, CHxText> getSeedValueURL() const override;
    bool hasSeedValues() const override { return true; }
    bool isOptional() const override;
    ICredConstraints* clone() const override { return new SVConstraints(*this); }

private:
    bool Matches(const HxPKI::Credential& credential) const;
};

class CCredConstraintsFromCertConstraints : public HxUtil::CBase, public ICredConstraints {
public:
    explicit CCredConstraintsFromCertConstraints(const ICertConstraints& constraint)
        : held_(constraint.clone()) {}
    // Takes ownership.
    explicit CCredConstraintsFromCertConstraints(ICertConstraints* constraint)
        : held_(constraint) {}
    CCredConstraintsFromCertConstraints(const CCredConstraintsFromCertConstraints& other)
        : HxUtil::CBase(), ICredConstraints(), held_(other.held_->clone()) {}
    CCredConstraintsFromCertConstraints&
    operator=(const CCredConstraintsFromCertConstraints&) = delete;
    ~CCredConstraintsFromCertConstraints() override { delete held_; }

    using ICredConstraints::test;
    bool test(const HxPKI::Credential& credential) const override {
        return held_->test(credential.GetCertificate());
    }
    bool test(const HxPKI::Credential& credential, CHxText& reason) const override {
        return held_->test(credential.GetCertificate(), reason);
    }
    ICredConstraints* clone() const override {
        return new CCredConstraintsFromCertConstraints(*this);
    }

private:
    ICertConstraints* held_;
};

struct CCredConstraintsImpl {
    enum Op : uint32_t { kAnd = 0, kOr = 1, kNot = 2, kSingle = 3 };

    ICredConstraints* first = nullptr;
    ICredConstraints* second = nullptr;
    uint32_t kind = kSingle;

    CCredConstraintsImpl() = default;
    CCredConstraintsImpl(const CCredConstraintsImpl& other);
    CCredConstraintsImpl& operator=(const CCredConstraintsImpl&) = delete;
    ~CCredConstraintsImpl() {
        delete second;
        delete first;
    }
};

class CCredConstraints : public ICredConstraints,
                         public HxUtil::CBase,
                         public HxUtil::COWPImpl<CCredConstraintsImpl> {
public:
    using Op = CCredConstraintsImpl::Op;

    // Accepts every digital ID.
    CCredConstraints();
    explicit CCredConstraints(const ICredConstraints& only);
    explicit CCredConstraints(const ICertConstraints& only);
    // Both must pass, a first.
    CCredConstraints(const ICredConstraints& a, const ICredConstraints& b);
    // op kOr: either passes; kNot: a must fail (b is ignored).
    CCredConstraints(Op op, const ICredConstraints& a, const ICredConstraints* b = nullptr);
    CCredConstraints(const CCredConstraints& other);
    CCredConstraints& operator=(const CCredConstraints& other);
    CCredConstraints& operator&=(const ICredConstraints& next);
    CCredConstraints& operator&=(const ICertConstraints& next);

    using ICredConstraints::test;
    bool test(const HxPKI::Credential& credential) const override;
    bool test(const HxPKI::Credential& credential, CHxText& reason) const override;
    bool relax() override;
    std::pair<CHxText, CHxText> getSeedValueURL() const override;
    bool hasSeedValues() const override;
    bool isOptional() const override;
    ICredConstraints* clone() const override { return new CCredConstraints(*this); }
};

// The server URL of the roaming account that holds a credential, when the credential comes
// from the roaming-credential provider; the roaming layer installs it.  Without one, no
// credential satisfies a "Tqrv" URL constraint.
using RoamingServerLookup = std::function<std::optional<std::string>(const HxPKI::Credential&)>;
void SetRoamingServerLookup(RoamingServerLookup lookup);
