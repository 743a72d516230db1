// The issuers named by a certificate and downloaded through the certificate cache: the
// caIssuers locations of its authorityInfoAccess, its issuer name and its issuerAltName
// names, as far as "Orvane_ChainBuilder" allows ("LDAP" not empty: directory names;
// "FollowURIsFromAIA": URIs).  Nothing is fetched before the first question, and once only.
#pragma once
#include <HxPKI/Providers/CertCache.h>

#include <HxPKI/CertSource.h>
#include <HxPKI/CertSources.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/GeneralName.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace HxCrypt {

bool isFollowableLocation(const CGeneralName& name, bool directoryNames, bool uris);

class AIACertSource : public HxUtil::CBase, public HxPKI::ICertSource {
public:
    // fetchBudget, when given, counts down one per location fetched; at 0 nothing more is
    // fetched (the rest are skipped with a log line).
    AIACertSource(ICertCache* cache, const IBaseCert& subject, HxPKI::IPrefContext& prefs,
                  HxUtil::MultiSession& store, int32_t* fetchBudget = nullptr);

    void FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                   HxPKI::CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     HxPKI::CertInfo& info) override;
    virtual void FetchIssuers(CertOutput& out);

private:
    void Fetch();

    ICertCache* cache_;
    const IBaseCert& subject_;
    HxPKI::IPrefContext* prefs_;
    HxUtil::MultiSession* store_;
    int32_t* budget_;
    bool fetched_ = false;
    std::optional<CertSourceFromSequence> fetchedSource_; // the delivered certificates
};

} // namespace HxCrypt
