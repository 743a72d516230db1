// The Keychain directory provider: the keychains' certificates as a certificate source.
#include "KeychainDeps.h"
#include "KeychainProviders.h"

namespace Keychain {

HxUtil::CText DirectoryProvider::GetName() const {
    return HxUtil::CText("Keychain Directory Provider");
}

HxUtil::CText DirectoryProvider::GetDescription() const {
    return HxUtil::CText(
        "All user Keychain certificates available to the currently logged on user.");
}

void DirectoryProvider::Register() {
    HxPKI::SPIRegistry::RegisterDirProvider(this);
}

void DirectoryProvider::FindCerts(HxUtil::MultiSession&, const HxPKI::CertQuery& query,
                                  HxPKI::CertSink& out) {
    const KeychainUtils::CertInfoPtr info = KeychainUtils::makeSourceRecord(kDirectoryID);
    KeychainUtils::findCertificates(query, out, *info);
}

bool DirectoryProvider::GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem&,
                                    HxPKI::CertInfo& info) {
    KeychainUtils::setSourceRecord(info, kDirectoryID);
    return false;
}

} // namespace Keychain
