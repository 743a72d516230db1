#include "SelfSignedCredDirProvider.h"

#include "EngineInternal.h"

#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/SPI.h>

#include <HxUtil/Cab.h>

#include <string>

using namespace QvkHandler;

namespace {

// The certificates of the context's credentials under "0", "1", ...
HxUtil::CCab CredentialCertificates(HxPKI::Context& context) {
    HxUtil::CCab cab;
    for (auto id = HxPKI::EnumCredentials(context), end = HxPKI::CredentialsEnd(context);
         !(id == end); ++id)
        cab.PutBinary(std::to_string(cab.NumKeys()).c_str(), id->GetCertificate().getEncoded());
    return cab;
}

} // namespace

HxUtil::CText SelfSignedCredDirProvider::GetName() const {
    return HxUtil::CText(ResourceText("IDS_SSCredDirectory").c_str());
}

HxUtil::CText SelfSignedCredDirProvider::GetDescription() const {
    return HxUtil::CText(ResourceText("IDS_SSCredDirectory_Long").c_str());
}

void SelfSignedCredDirProvider::Register() {
    HxPKI::SPIRegistry::RegisterDirProvider(this);
}

void SelfSignedCredDirProvider::FindCerts(HxUtil::MultiSession& store,
                                          const HxPKI::CertQuery& query, HxPKI::CertSink& out) {
    auto* context = dynamic_cast<HxPKI::Context*>(&store);
    if (!context) return;
    HxPKI::CertSourceFromJqCab(CredentialCertificates(*context), 0, kID).FindCerts(store, query, out);
}

bool SelfSignedCredDirProvider::GetCertInfo(HxUtil::MultiSession& store,
                                            const HxUtil::IConstMem& der, HxPKI::CertInfo& info) {
    auto* context = dynamic_cast<HxPKI::Context*>(&store);
    if (!context) return false;
    const HxUtil::CMemBlob bytes(der.Data(), der.Size());
    return HxPKI::CertSourceFromJqCab(CredentialCertificates(*context), 0, kID)
        .GetCertInfo(store, bytes, info);
}
