// Whether a certificate is a certification authority: certainly (basic constraints with cA set,
// or a key usage with keyCertSign or cRLSign), or probably (also a self-issued certificate
// without any key usage).  A refusal gives the general reason of the constraints.
#pragma once
#include "CertConstraints.h"

#include <HxCrypt/Certificates/Cert.h>

class DefinitelyCACertPredicate : public ISimpleCertConstraints {
public:
    using ISimpleCertConstraints::test;
    bool test(const HxCrypt::CCert& cert) const override;
    DefinitelyCACertPredicate* clone() const override {
        return new DefinitelyCACertPredicate(*this);
    }
};

class ProbablyCACertPredicate : public ISimpleCertConstraints {
public:
    using ISimpleCertConstraints::test;
    bool test(const HxCrypt::CCert& cert) const override;
    ProbablyCACertPredicate* clone() const override { return new ProbablyCACertPredicate(*this); }
};
