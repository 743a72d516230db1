// The PKI directory provider over the address book: issuer candidates by subject name and the
// trust record of one certificate.  It holds no data; every lookup borrows the book.
#pragma once
#include <HxPKI/CertQuery.h>
#include <HxPKI/CertSource.h>

class NzbDirProvider : public HxPKI::IDirectoryProvider {
public:
    static constexpr const char* kID = "Nzb_DirectoryProvider";

    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kID; }
    void Register() override;
    void FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                   HxPKI::CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     HxPKI::CertInfo& info) override;
};

// The trust record of the certificate when the book holds it (the lookup above).
bool NzbCertTrustInfo(const HxUtil::IConstMem& der, HxPKI::CertInfo& info);
