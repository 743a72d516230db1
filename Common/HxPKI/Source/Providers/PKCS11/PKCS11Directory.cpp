// The PKCS#11 directory provider: the X.509 certificate objects of the tokens a context's
// PKCS#11 session holds, read once each and kept in the token's certificate objects.
#include "PKCS11Internal.h"

#include <HxPKI/CertQuery.h>

namespace PKCS11 {

HxUtil::CText DirectoryProvider::GetName() const {
    return HxUtil::CText("PKCS#11 Directory");
}

HxUtil::CText DirectoryProvider::GetDescription() const {
    return HxUtil::CText("PKCS#11 Directory");
}

void DirectoryProvider::Register() {
    HxPKI::SPIRegistry::RegisterDirProvider(this);
}

void DirectoryProvider::FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                                  HxPKI::CertSink& out) {
    CPSession* session = CredentialProvider::FindSession(store);
    if (!session) return;
    const HxPKI::CertQueryMatcher matcher(query);
    std::optional<HxCrypt::CCertName> issuer;
    if (query.issuerName) issuer.emplace(*query.issuerName);
    for (auto& token : session->TokenList()) {
        std::unique_ptr<HxPKI::CertSink> sink(out.Clone());
        for (CertObject& object : token->CertificateObjects()) {
            try {
                if (!object.cert) {
                    if (issuer) {
                        if (!object.subject) {
                            const HxUtil::CMemBlob der = token->module().getAttributeValue(
                                token->session(), object.handle, CKA_SUBJECT);
                            if (!der.Size()) continue;
                            object.subject.emplace(der);
                        }
                        if (!(*object.subject == *issuer)) continue;
                    }
                    const HxUtil::CMemBlob value = token->module().getAttributeValue(
                        token->session(), object.handle, CKA_VALUE);
                    if (!value.Size()) continue;
                    object.cert.emplace(value);
                }
                if (!matcher.Matches(*object.cert)) continue;
                sink->Put({object.cert->getEncoded(), HxPKI::CertInfo(0, kDirectoryProviderID)});
            } catch (const HxUtil::ChainedException&) {
                // This object is dropped; the others are still offered.
            }
        }
    }
}

bool DirectoryProvider::GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem&,
                                    HxPKI::CertInfo&) {
    return false;
}

} // namespace PKCS11
