// The CRL cache kept in memory: CRLs by issuer name and by distribution-point URI.
#include <HxPKI/Providers/CRLRevChecker.h>

namespace HxCrypt {

// Keeps CRLs in two separate indexes, a sequence searched by issuer name and a map keyed by URI
// text. Storing under a key already held replaces its CRL, so a lookup yields one CRL at most.
void InMemoryCRLCache::FindByDN(HxPKI::IPrefContext&, const CCertName& dn, Sink& out) {
    for (auto& [name, crl] : byDN_)
        if (name == dn) out.Put(crl);
}

void InMemoryCRLCache::FindByURI(HxPKI::IPrefContext&, const HxUtil::IConstText& uri, Sink& out) {
    auto it = byURI_.find(HxUtil::ToString(uri).c_str());
    if (it != byURI_.end()) out.Put(it->second);
}

void InMemoryCRLCache::StoreByDN(HxPKI::IPrefContext&, const CCertName& dn, const CRL& crl) {
    for (auto& [name, kept] : byDN_)
        if (name == dn) {
            kept = crl;
            return;
        }
    byDN_.emplace_back(dn, crl);
}

void InMemoryCRLCache::StoreByURI(HxPKI::IPrefContext&, const HxUtil::IConstText& uri,
                                  const CRL& crl) {
    byURI_.insert_or_assign(HxUtil::ToString(uri).c_str(), crl);
}

// Files the CRL under its own issuer name; a lookup by URI finds it after a separate StoreByURI.
void InMemoryCRLCache::Store(HxPKI::IPrefContext& prefs, const CRL& crl) {
    StoreByDN(prefs, crl.getIssuer(), crl);
}

} // namespace HxCrypt
