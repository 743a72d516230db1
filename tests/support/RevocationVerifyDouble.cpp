// A stand-in of HxPKI::Verify (the signature operations) for the revocation tests, kind 0
// only: the PKCS#1 value must open with the signer certificate's key to the digest of the
// signed data; the signer's graph is built and validated at the time given, kept in the active
// verification session, and, when the request's "Verify:ReqRevCheck" asks, checked for
// revocation with the context's checkers (1: if it can be, 2: it must be Valid).  Valid needs a
// path-valid trusted chain.  Leave this file out where the real Verify is linked.
#include "Providers/RevocationDeps.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Library.h>
#include <HxPKI/Services.h>

#include <HxCrypt/Cert.h>
#include <HxCrypt/CryptHelpers.h>
#include <HxCrypt/PublicKey.h>
#include <HxUtil/Exception.h>

#include <memory>

namespace HxPKI {

ValidityStatus Verify(Context& context, IPrefContext& prefs, int32_t sigKind,
                      const HxUtil::IConstMem& signatureValue, HxUtil::IDataSource& signedData,
                      const HxUtil::IConstMem& signerCert, ICertSource& extraCerts,
                      const HxUtil::CTime* time, HxUtil::CCab* evidence, const VerifyHooks&) {
    if (sigKind != 0) throw HxUtil::SimpleException(0x30000401u, "VerifyDouble", __LINE__);
    const HxCrypt::CCert signer(signerCert);
    BER::CDecoder d(signatureValue);
    const HxUtil::CMemBlob signature = d.readOctetString();
    bool signatureValid = false;
    try {
        const HxCrypt::CPublicKey key = signer.getPublicKey();
        const HxCrypt::CAlgorithmID algorithm = HxCrypt::recoverDigestAlgorithm(signature, key);
        signatureValid = HxUtil::EqualMem(HxCrypt::recoverDigest(signature, key),
                                          HxCrypt::digestRanges(algorithm, signedData));
    } catch (const HxUtil::ChainedException&) {
        signatureValid = false;
    }
    if (!signatureValid) return kStatusInvalid;

    const HxUtil::CTime at = time ? *time : HxUtil::CTime();
    std::unique_ptr<ICertGraph> graph(Services::BuildCertGraph(context, signer, extraCerts));
    Services::ValidateGraph(context, prefs, *graph, extraCerts, at);
    ValidityStatus status = kStatusValid;
    if (GetPathValidAndTrustedChains(*graph) == GetPathValidAndTrustedChainsEnd(*graph)) {
        status = kStatusUnknown;
    } else if (const int32_t required = GetReqRevCheck(kVerify, prefs)) {
        HxUtil::CCab scratch;
        const int32_t revocation = Services::CheckGraphRevocation(
            context, prefs, extraCerts, *graph, at, evidence ? *evidence : scratch);
        if (revocation == kStatusInvalid)
            status = kStatusInvalid;
        else if (required >= 2 && revocation != kStatusValid)
            status = revocation;
    }
    if (IDocVerSession* session = context.GetActiveVerSession()) {
        session->SetGraph(graph.get());
        session->SetStatus(status);
    }
    return status;
}

} // namespace HxPKI
