// The capped revocation-information lifetime for the certificate after the maker's root.
#include <QvkHandler/RootPrefContext.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/PublicKey.h>

#include <cstring>

namespace QvkHandler {

namespace {

HxUtil::CMemBlob& RootKey() {
    static HxUtil::CMemBlob key;
    return key;
}

} // namespace

const HxUtil::CMemBlob& MakerRootKeyIdentifier() {
    return RootKey();
}

void SetMakerRootKeyIdentifier(const HxUtil::IConstMem& identifier) {
    RootKey() = HxUtil::CMemBlob(identifier);
}

bool OrvaneRootRevInfoMaxCacheLifetimePrefContext::HasPref(const char* section,
                                                           const char* key) const {
    return active_ && section && key && std::strcmp(section, "HxPKI") == 0 &&
           std::strcmp(key, "RevokeInfoCacheLifeTime") == 0;
}

int32_t OrvaneRootRevInfoMaxCacheLifetimePrefContext::GetInt(const char* section, const char* key,
                                                             int32_t def) const {
    return HasPref(section, key) ? maxLifetime_ : def;
}

void OrvaneRootRevInfoMaxCacheLifetimePrefContext::PushCertificate(const HxCrypt::IBaseCert& cert) {
    if (rootSeen_) {
        rootSeen_ = 0;
        active_ = 1;
        return;
    }
    active_ = 0;
    const HxUtil::CMemBlob& root = RootKey();
    if (root.Size() != 20 || !cert.isPublicKeyCert()) return;
    const HxUtil::CMemBlob id =
        cert.getPublicKey().computeKeyIdentifier(HxCrypt::CAlgorithmID(HxCrypt::SHA1Params()));
    rootSeen_ = HxUtil::EqualMem(id, root) ? 1 : 0;
}

} // namespace QvkHandler
