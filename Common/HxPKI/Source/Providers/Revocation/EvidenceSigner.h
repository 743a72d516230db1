// What both revocation checkers do with the signer of their evidence (a CRL, an OCSP
// response): tell a CA's certificate, and validate a candidate signer in a revocation
// verification session of its own, nested in the active one.
#pragma once
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Sessions.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

#include <cstdint>

namespace HxCrypt::revocation {

// Whether the certificate's basic constraints make it a CA's.
bool IsCA(const IBaseCert& cert);

// The signature bits of a CRL or a response as the value Verify takes (an OCTET STRING).
HxUtil::CMemBlob SignatureValue(const HxUtil::CMemBlob& bits);

// The validation of one candidate signer.  Made, its revocation verification session (of the
// protocol "CRL" or "OCSP", sharing the store of the active session) is the context's active
// one; a session not handed to a link goes with the object.
class SignerValidation {
public:
    SignerValidation(HxPKI::Context& context, const char* protocol);
    SignerValidation(const SignerValidation&) = delete;
    SignerValidation& operator=(const SignerValidation&) = delete;

    // The status of the signature by the signer's certificate at the time, validated with the
    // caller's preferences under the checker's demand of revocation checking for the signer.
    int32_t Verify(HxPKI::IPrefContext& callerPrefs, int32_t reqRevCheck,
                   const HxUtil::CMemBlob& signatureValue, const HxUtil::CMemBlob& signedBytes,
                   const HxUtil::CMemBlob& signer, HxPKI::ICertSource& source,
                   const HxUtil::CTime& time, HxUtil::CCab& evidence);
    // Takes the session off the context and leaves it on the link.
    HxPKI::IRevocationVerSession* LeaveOn(HxPKI::IChainLink& link);

private:
    HxPKI::Context& context_;
    HxPKI::CActiveVerSessionHolder<HxPKI::IRevocationVerSession> holder_;
};

} // namespace HxCrypt::revocation
