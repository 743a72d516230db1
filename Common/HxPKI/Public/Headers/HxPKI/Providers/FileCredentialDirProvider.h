// The file credential directory: certificate lookups (chain building, issuer and attribute-
// certificate searches) find the certificates kept inside the user's known PKCS#12 files that
// are not digital IDs themselves: issuers and other certificates without a key, and the
// files' attribute certificates.  It holds nothing: every lookup reads the file provider's
// session in the store it is given.
#pragma once
#include <HxPKI/CertSource.h>

#include <HxCrypt/Attributes/CertAttr.h>

#include <vector>

namespace HxCrypt {

class FileCredentialDirProvider : public HxUtil::CBase, public HxPKI::IDirectoryProvider {
public:
    static constexpr const char* kID = "Orvane_FileCredentialDirectoryProvider";

    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kID; }
    void Register() override;

    // Self-issued certificates first, then the others, file by file.
    void FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                   HxPKI::CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     HxPKI::CertInfo& info) override;
    void FindAttrCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                       HxPKI::CertSink& out) override;
    // Only an attribute certificate of exactly these bytes.
    bool GetAttrCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                         HxPKI::CertInfo& info) override;
};

// Attribute certificates the caller holds, answering with this source's identifier.
class AttrCertSourceFromSequence : public HxUtil::CBase, public HxPKI::ICertSource {
public:
    AttrCertSourceFromSequence(const std::vector<CAttrCert>& certs, const char* sourceId)
        : certs_(&certs), id_(sourceId) {}
    void FindAttrCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                       HxPKI::CertSink& out) override;
    bool GetAttrCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                         HxPKI::CertInfo& info) override;

private:
    const std::vector<CAttrCert>* certs_;
    const char* id_;
};

} // namespace HxCrypt
