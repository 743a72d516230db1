// Issuer downloads.
#include "AIACertSource.h"

#include <HxPKI/CertSources.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/Extensions/AIA.h>
#include <HxCrypt/Algorithms/OIDRows.h>

namespace HxCrypt {

// The other kinds of general name, such as mail addresses, are never followed, whatever the two
// switches say.
bool isFollowableLocation(const CGeneralName& name, bool directoryNames, bool uris) {
    return (name.type() == CGeneralName::kDirectoryName && directoryNames) ||
           (name.type() == CGeneralName::kURI && uris);
}

AIACertSource::AIACertSource(ICertCache* cache, const IBaseCert& subject,
                             HxPKI::IPrefContext& prefs, HxUtil::MultiSession& store,
                             int32_t* fetchBudget)
    : cache_(cache), subject_(subject), prefs_(&prefs), store_(&store), budget_(fetchBudget) {}

// Gathers all the locations first and downloads afterwards. The order matters when the budget is
// short: caIssuers locations come first, then the issuer names, then the alternative names. With a
// budget of 2 and three locations, the third is skipped.
void AIACertSource::FetchIssuers(CertOutput& out) {
    const bool dirs = !ProviderPrefs::GetChainBuilderLDAP(*prefs_).empty();
    const bool uris = ProviderPrefs::GetChainBuilderFollowURIsFromAIA(*prefs_);
    std::vector<CGeneralName> locations;
    auto* aia = getCertExtension<CAuthorityInfoAccess>(subject_, OIDRow::kIdPeAuthorityInfoAccess);
    if (aia)
        for (CTVPair* pair : *aia) {
            if (!pair->getType().is(OIDRow::kIdAdCaIssuers)) continue;
            const CGeneralName* where = getTypedValue<CGeneralName>(*pair, OIDRow::kIdAdCaIssuers);
            if (where && isFollowableLocation(*where, dirs, uris)) locations.push_back(*where);
        }
    for (auto it = subject_.getIssuerNamesBegin(); !(it == subject_.getIssuerNamesEnd()); ++it)
        if (isFollowableLocation(*it, dirs, uris)) locations.push_back(*it);
    if (auto* alt = getCertExtension<CIssuerAltName>(subject_, OIDRow::kIssuerAltName))
        for (const CGeneralName* name : *alt)
            if (isFollowableLocation(*name, dirs, uris)) locations.push_back(*name);
    for (const CGeneralName& where : locations) {
        if (budget_ && *budget_ <= 0) {
            HxPKI::PKILog(*prefs_).Printf(HxUtil::Logger::kWarning, "%s",
                                          "Issuer download limit reached; location skipped");
            // The loop goes on instead of ending, so each skipped location gets its own log line.
            continue;
        }
        // Counted before the download, so a location that fails uses up budget as well.
        if (budget_) --*budget_;
        std::unique_ptr<CertOutput> own(out.Clone());
        if (where.type() == CGeneralName::kDirectoryName)
            cache_->FetchFromDirectory(*prefs_, *store_, where.getDirectoryName(), *own);
        else
            cache_->FetchFromURI(*prefs_, *store_, where.getURI(), *own);
    }
}

// Both queries come through here first, because fetchedSource_ is empty until the first call has
// filled it.
void AIACertSource::Fetch() {
    if (fetched_) return;
    std::vector<CCert> got;
    HxUtil::CVirtualInserter<CCert, std::vector<CCert>> out(got);
    // Without a cache nothing can be downloaded; the source is still created, over an empty list,
    // so that the queries have something to ask.
    if (cache_) FetchIssuers(out);
    fetchedSource_.emplace(got, 0);
    // Set last: if a download throws, the next question tries again, with whatever budget is left.
    fetched_ = true;
}

void AIACertSource::FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                              HxPKI::CertSink& out) {
    Fetch();
    fetchedSource_->FindCerts(store, query, out);
}

bool AIACertSource::GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                                HxPKI::CertInfo& info) {
    Fetch();
    return fetchedSource_->GetCertInfo(store, der, info);
}

} // namespace HxCrypt
