// The capped revocation-information lifetime for the certificate after the maker's root.
#include <QvkHandler/RootPrefContext.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/PublicKey.h>

#include <cstring>
#include <vector>

namespace QvkHandler {

namespace {

// Kept in the process's own memory: a blob of the host's would outlive the host that gave it.
std::vector<uint8_t>& RootKey() {
    // Empty until SetMakerRootKeyIdentifier is called, and then no certificate is recognized as
    // the root.
    static std::vector<uint8_t> key;
    return key;
}

} // namespace

HxUtil::CMemBlob MakerRootKeyIdentifier() {
    const std::vector<uint8_t>& key = RootKey();
    return HxUtil::CMemBlob(key.data(), static_cast<uint32_t>(key.size()));
}

void SetMakerRootKeyIdentifier(const HxUtil::IConstMem& identifier) {
    // The bytes are copied, so the caller's memory may go away after the call. An empty identifier
    // switches the recognition off.
    const uint8_t* bytes = identifier.Data();
    RootKey().assign(bytes, bytes + identifier.Size());
}

bool OrvaneRootRevInfoMaxCacheLifetimePrefContext::HasPref(const char* section,
                                                           const char* key) const {
    // The preference exists only while active_ is set; at other times GetInt returns the caller's
    // default.
    return active_ && section && key && std::strcmp(section, "HxPKI") == 0 &&
           std::strcmp(key, "RevokeInfoCacheLifeTime") == 0;
}

int32_t OrvaneRootRevInfoMaxCacheLifetimePrefContext::GetInt(const char* section, const char* key,
                                                             int32_t def) const {
    return HasPref(section, key) ? maxLifetime_ : def;
}

// Certificates must be pushed from the root downwards. A match is remembered and the lifetime
// applies from the next push until the one after it: root, intermediate, leaf give active_ 0, 1,
// 0.
void OrvaneRootRevInfoMaxCacheLifetimePrefContext::PushCertificate(const HxCrypt::IBaseCert& cert) {
    if (rootSeen_) {
        rootSeen_ = 0;
        active_ = 1;
        return;
    }
    active_ = 0;
    const std::vector<uint8_t>& root = RootKey();
    // 20 bytes is the length of a SHA-1 digest, the kind computed below. Other lengths can not
    // match, and a certificate that is no public key certificate is not asked for its key.
    if (root.size() != 20 || !cert.isPublicKeyCert()) return;
    const HxUtil::CMemBlob id =
        cert.getPublicKey().computeKeyIdentifier(HxCrypt::CAlgorithmID(HxCrypt::SHA1Params()));
    rootSeen_ = id.Size() == root.size() && std::memcmp(id.Data(), root.data(), root.size()) == 0;
}

} // namespace QvkHandler
