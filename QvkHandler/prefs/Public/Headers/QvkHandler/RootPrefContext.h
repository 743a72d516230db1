// The handler's settings context of a validation: a cap on the cache lifetime of revocation
// information ("HxPKI"/"RevokeInfoCacheLifeTime"), answered for exactly one certificate of a
// walk, the one that follows the maker's root certificate.  The root is known by the SHA-1 of
// its subjectPublicKey bits; with no key identifier set (the default) no root matches.
#pragma once
#include <HxPKI/PrefContext.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace QvkHandler {

// The maker's root key identifier (20 bytes; empty: none).
HxUtil::CMemBlob MakerRootKeyIdentifier();
void SetMakerRootKeyIdentifier(const HxUtil::IConstMem& identifier);

class OrvaneRootRevInfoMaxCacheLifetimePrefContext : public HxUtil::CBase,
                                                     public HxPKI::IPrefContext {
public:
    explicit OrvaneRootRevInfoMaxCacheLifetimePrefContext(int32_t maxLifetime)
        : maxLifetime_(maxLifetime) {}

    bool HasPref(const char* section, const char* key) const override;
    bool GetBool(const char*, const char*, bool def) const override { return def; }
    int32_t GetInt(const char* section, const char* key, int32_t def) const override;
    HxUtil::STLBasicString GetText(const char*, const char*) const override { return {}; }
    HxUtil::CCab GetCab(const char*, const char*) const override { return HxUtil::CCab(); }
    void ResetCertificates() override { rootSeen_ = active_ = 0; }
    void PushCertificate(const HxCrypt::IBaseCert& cert) override;
    OrvaneRootRevInfoMaxCacheLifetimePrefContext* Clone() const override {
        return new OrvaneRootRevInfoMaxCacheLifetimePrefContext(*this);
    }
    // The interface's own answer.
    static const char* GetCustomValue() { return "no fcn available"; }

    bool IsActive() const { return active_ != 0; }

private:
    int32_t maxLifetime_;
    uint32_t rootSeen_ = 0;
    uint32_t active_ = 0;
};

} // namespace QvkHandler
