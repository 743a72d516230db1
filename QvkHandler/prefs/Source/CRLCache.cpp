// The CRL cache: ".crl" files by issuer name or URL, fresh as "RevokeInfoCacheLifeTime" says.
#include <QvkHandler/HandlerCaches.h>

#include "CacheFiles.h"

#include <HxCrypt/Algorithms/DERValue.h>
#include <HxPKI/PrefContext.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

namespace QvkHandler {

namespace {

// Also the default passed to GetInt, so a context that yields no number leaves cached CRLs without
// expiry.
constexpr int32_t kNever = 0x7FFFFFFF;

// Hashes the URL's text as given: two spellings of one address get separate files.
std::string URLName(const HxUtil::IConstText& uri) {
    const std::string text = HxUtil::ToString(uri).c_str();
    return CacheFileName(HxUtil::CMemBlob(text.data(), static_cast<uint32_t>(text.size())), ".crl");
}

// Hashes the encoded name, so a lookup hits only when its DER equals, byte for byte, that of the
// name used to store.
std::string NameName(const HxCrypt::CCertName& dn) {
    return CacheFileName(HxCrypt::EncodeToBlob(dn), ".crl");
}

} // namespace

bool CRLCache::IsFresh(const HxPKI::IPrefContext& prefs, std::optional<int64_t> modified) const {
    // An unknown date counts as fresh, which leaves the outcome to the read in Find.
    if (!prefs.HasPref("HxPKI", "RevokeInfoCacheLifeTime") || !modified) return true;
    const int64_t now = clock_();
    // A file dated in the future is fresh, whatever the lifetime.
    if (now <= *modified) return true;
    const int32_t lifetime = prefs.GetInt("HxPKI", "RevokeInfoCacheLifeTime", kNever);
    if (lifetime < 0 || lifetime == kNever) return true;
    // The limit is inclusive: with a lifetime of 3600, a file dated 1000 is fresh at 4600 and
    // stale at 4601.
    return now - *modified <= lifetime;
}

void CRLCache::Find(const HxPKI::IPrefContext& prefs, const std::string& name, Sink& out) {
    const std::string folder = CacheFolder("CRLCache");
    if (folder.empty()) return;
    const std::string file = folder + "/" + name;
    // A stale file is skipped but stays on disk until a store under the same name replaces it.
    if (!IsFresh(prefs, QvkPrefs::HostFileDate(file))) return;
    const std::optional<HxUtil::CMemBlob> bytes = QvkPrefs::ReadWholeFile(file, kMaxCacheFileSize, "CRL");
    if (!bytes) return;
    std::optional<HxCrypt::CRL> crl;
    try {
        crl.emplace(*bytes);
        crl->getIssuer(); // reads it: a damaged file is a miss
    } catch (const HxUtil::CErr&) {
        return;
    }
    // Outside the try block, so that a CErr thrown by the sink reaches the caller and does not
    // pass for a damaged file.
    out.Put(*crl);
}

void CRLCache::Write(const std::string& name, const HxCrypt::CRL& crl) {
    const std::string folder = CacheFolder("CRLCache");
    if (folder.empty()) return;
    QvkPrefs::ReplaceWholeFile(folder + "/" + name, crl.getDER(), 0644);
}

void CRLCache::FindByDN(HxPKI::IPrefContext& prefs, const HxCrypt::CCertName& dn, Sink& out) {
    Find(prefs, NameName(dn), out);
}

void CRLCache::FindByURI(HxPKI::IPrefContext& prefs, const HxUtil::IConstText& uri, Sink& out) {
    Find(prefs, URLName(uri), out);
}

// The preferences go unused in the stores: age is judged at lookup, so a changed lifetime also
// applies to files already kept.
void CRLCache::StoreByDN(HxPKI::IPrefContext&, const HxCrypt::CCertName& dn,
                         const HxCrypt::CRL& crl) {
    Write(NameName(dn), crl);
}

void CRLCache::StoreByURI(HxPKI::IPrefContext&, const HxUtil::IConstText& uri,
                          const HxCrypt::CRL& crl) {
    Write(URLName(uri), crl);
}

// Files the CRL under its own issuer, where FindByDN finds it and FindByURI does not; a later CRL
// of that issuer replaces it.
void CRLCache::Store(HxPKI::IPrefContext&, const HxCrypt::CRL& crl) {
    Write(NameName(crl.getIssuer()), crl);
}

} // namespace QvkHandler
