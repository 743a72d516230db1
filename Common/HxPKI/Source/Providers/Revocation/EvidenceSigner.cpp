/*
 * Checks the signature on revocation evidence inside a verification session nested in the active
 * one. Constructing a SignerValidation makes that session active, Verify runs the signature check
 * while it is active, and LeaveOn ends the object's ownership by moving the session to a chain
 * link. LeaveOn therefore comes after Verify, and at most once.
 */
#include "EvidenceSigner.h"
#include "RevocationDeps.h"

#include <HxPKI/Library.h>

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxUtil/DataSource.h>

namespace HxCrypt::revocation {

bool IsCA(const IBaseCert& cert) {
    auto* bc = getCertExtension<CBasicConstraints>(cert);
    return bc && bc->isCA();
}

HxUtil::CMemBlob SignatureValue(const HxUtil::CMemBlob& bits) {
    return BER::encodeToBlob(BER::newOctetStringEncoder(bits));
}

namespace {

HxPKI::IRevocationVerSession* NewSession(HxPKI::Context& context, const char* protocol) {
    // Without an active session there is no store to share, so the new session is given a null
    // one.
    HxPKI::IDocVerSession* parent = context.GetActiveVerSession();
    return new HxPKI::CRevocationVerSession(protocol,
                                            parent ? parent->GetSigVerInfo().Store() : nullptr);
}

} // namespace

SignerValidation::SignerValidation(HxPKI::Context& context, const char* protocol)
    : context_(context), holder_(context, NewSession(context, protocol)) {}

int32_t SignerValidation::Verify(HxPKI::IPrefContext& callerPrefs, int32_t reqRevCheck,
                                 const HxUtil::CMemBlob& signatureValue,
                                 const HxUtil::CMemBlob& signedBytes,
                                 const HxUtil::CMemBlob& signer, HxPKI::ICertSource& source,
                                 const HxUtil::CTime& time, HxUtil::CCab& evidence) {
    HxUtil::CCab request;
    HxPKI::SetReqRevCheck(request, HxPKI::kVerify, reqRevCheck);
    HxPKI::PrefContextComposition prefs;
    HxPKI::AddCertPrefs(prefs, HxPKI::CabPrefContext(request));
    HxPKI::AppendPrefContext(prefs, callerPrefs);
    HxUtil::CDataSource signedData(signedBytes);
    return HxPKI::Verify(context_, prefs, 0, signatureValue, signedData, signer, source, &time,
                         &evidence);
}

HxPKI::IRevocationVerSession* SignerValidation::LeaveOn(HxPKI::IChainLink& link) {
    // Release comes first so that the holder no longer owns the session when the link receives it;
    // the returned pointer is only borrowed.
    HxPKI::IRevocationVerSession* session = holder_.Release();
    link.AddRevocationSession(session);
    return session;
}

} // namespace HxCrypt::revocation
