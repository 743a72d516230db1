// A directory over the user's own digital IDs: certificate lookups (chain building's issuer
// search, the trust of given bytes) find the certificates of every credential of the PKI
// context they are asked in, so that a self-signed ID is its own issuer.
#pragma once
#include <HxPKI/CertSource.h>

#include <HxUtil/Base.h>

namespace QvkHandler {

class SelfSignedCredDirProvider : public HxUtil::CBase, public HxPKI::IDirectoryProvider {
public:
    static constexpr const char* kID = "Orvane_SelfSignedCredDirectoryProvider";

    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kID; }
    void Register() override;

    // Both answer nothing when the store is not a PKI context.
    void FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                   HxPKI::CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     HxPKI::CertInfo& info) override;
};

} // namespace QvkHandler
