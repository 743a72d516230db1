// Envelope decryption: the content of a CMS EnvelopedData for one of the user's digital IDs,
// the content-encryption key opened by the credential's provider.
#include <HxPKI/SigOperations.h>

#include <HxCrypt/CMSEnvelopedData.h>
#include <HxCrypt/ContentInfo.h>

namespace HxPKI {

HxUtil::CMemBlob DecryptEnvelope(const HxUtil::IConstMem& envelope, const Credential& credential) {
    HxCrypt::CMSEnvelopedData enveloped = HxCrypt::CMSEnvelopedData::fromContentInfo(envelope);
    const std::unique_ptr<HxCrypt::IPrivateKey> key = credential.GetPrivateKey();
    // No entry for the certificate leaves the content encrypted: reading it fails below.
    enveloped.open(credential.GetCertificate(), *key);
    const HxCrypt::CMSContentInfo& content = enveloped.getEncryptedContent().getContent();
    return HxUtil::CMemBlob(content.impl().getContentOctets(), HxUtil::CMemBlob::kStep);
}

} // namespace HxPKI
