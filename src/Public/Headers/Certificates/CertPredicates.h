// Certificate predicates with reasons: fit for encryption, fit for signing, fit for signing
// under the Identrus policy rules, inside the validity dates now.  A refusal names its reason
// from the string table (1368-1375, or by name); a few refusals give none and leave the reason
// as it was.
#pragma once
#include "CertConstraints.h"

#include <HxCrypt/Certificates/Cert.h>

class EncryptionCertPredicate : public IVerboseCertConstraints {
public:
    using IVerboseCertConstraints::test;
    bool test(const HxCrypt::CCert& cert, CHxText& reason) const override;
    EncryptionCertPredicate* clone() const override { return new EncryptionCertPredicate(*this); }
};

class IdentrusSigningCertPredicate : public IVerboseCertConstraints {
public:
    using IVerboseCertConstraints::test;
    bool test(const HxCrypt::CCert& cert, CHxText& reason) const override;
    IdentrusSigningCertPredicate* clone() const override {
        return new IdentrusSigningCertPredicate(*this);
    }
};

// A certificate usable for signing: not a CA ("IDS_CertIsCA"), and a key-usage extension, when
// present, with digitalSignature or nonRepudiation ("IDS_NotAnSigningCert").
class SigningCertPredicate : public IVerboseCertConstraints {
public:
    using IVerboseCertConstraints::test;
    bool test(const HxCrypt::CCert& cert, CHxText& reason) const override;
    SigningCertPredicate* clone() const override { return new SigningCertPredicate(*this); }
};

class ValidityDatePredicate : public IVerboseCertConstraints {
public:
    using IVerboseCertConstraints::test;
    bool test(const HxCrypt::CCert& cert, CHxText& reason) const override;
    ValidityDatePredicate* clone() const override { return new ValidityDatePredicate(*this); }
};
