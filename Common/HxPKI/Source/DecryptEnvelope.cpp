// Envelope decryption: the content of a CMS EnvelopedData for one of the user's digital IDs,
// the content-encryption key opened by the credential's provider.
#include <HxPKI/SigOperations.h>

#include <HxCrypt/CMS/CMSEnvelopedData.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxUtil/Logger.h>

#include <exception>

namespace HxPKI {

namespace {

// A per-operation authorization serves one decryption: a failing one gives it back too, so
// that the next operation asks again.
struct AuthorizationOnFailure {
    const Credential& credential;
    int uncaught = std::uncaught_exceptions();
    ~AuthorizationOnFailure() {
        if (std::uncaught_exceptions() == uncaught) return;
        try {
            credential.Object().ReleaseAuthorization();
        } catch (...) {
            // The decryption's own failure is the one reported.
            HxUtil::LogAbsorbed("DecryptEnvelope", __LINE__,
                                "Giving back an authorization failed.");
        }
    }
};

} // namespace

HxUtil::CMemBlob DecryptEnvelope(const HxUtil::IConstMem& envelope, const Credential& credential) {
    const AuthorizationOnFailure release{credential};
    HxCrypt::CMSEnvelopedData enveloped = HxCrypt::CMSEnvelopedData::fromContentInfo(envelope);
    // No entry for the certificate leaves the content encrypted, and its key is never asked
    // for: reading the content fails below.
    const HxCrypt::CCert& certificate = credential.GetCertificate();
    if (!(enveloped.findRecipient(certificate) == enveloped.getRecipientIDsEnd())) {
        const std::unique_ptr<HxCrypt::IPrivateKey> key = credential.GetPrivateKey();
        enveloped.open(certificate, *key);
    }
    const HxCrypt::CMSContentInfo& content = enveloped.getEncryptedContent().getContent();
    return HxUtil::CMemBlob(content.impl().getContentOctets(), HxUtil::CMemBlob::kStep);
}

} // namespace HxPKI
