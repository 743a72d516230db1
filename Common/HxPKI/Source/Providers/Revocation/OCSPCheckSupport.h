// What the OCSP checker's files share: the module name their errors carry, the recording of a
// failure on a link, and the credential that signs a request.
#pragma once

#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/OCSP/OCSP.h>
#include <HxUtil/Exception.h>

#include <optional>

namespace HxCrypt::ocsp {

inline constexpr const char* kFile = "OCSPRevChecker";

[[noreturn]] inline void Raise(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kFile, line);
}

inline void RecordCode(HxPKI::IChainLink& link, uint32_t code, int line) {
    HxPKI::SPIUtils::SetStatusAndErrors(link, HxUtil::SimpleException(code, kFile, line));
}

// The credential that signs requests: of the context's credentials, the first that passes the
// first test that any passes.  Without "SignCertOID" the tests are: signs without a prompt,
// then any.  With it, the certificate must carry that policy; when the policy lies within the
// Identrus arc, one without non-repudiation comes before one with it; in each group one that
// signs without a prompt comes first.
std::optional<HxPKI::Credential> ChooseSigningCredential(HxPKI::Context& context,
                                                         HxPKI::IPrefContext& prefs);
// Signs the request as the credential (its subject the requestor name, the signer's chains
// among the signature certificates), logging it in through the context's loginator when it
// needs a login: false when it stays locked.
bool SignRequest(OCSPRequest& request, HxPKI::Context& context, HxPKI::Credential& credential);

} // namespace HxCrypt::ocsp
