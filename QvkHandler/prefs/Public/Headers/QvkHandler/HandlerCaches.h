// What the handler keeps for the providers between runs, in sub-folders of the host's user
// folder of kind 17: issuer certificates fetched by URL or from the chain builder's LDAP
// server ("CertCache", one ".p7c" CMS bundle per URL) and CRLs ("CRLCache", one ".crl" per
// issuer name or URL).  File names are the 40 upper-case hex digits of a SHA-1 over the URL's
// UTF-8 bytes or the name's DER.  Cache files are read whole up to 16 MiB; one that does not
// decode is a miss, which the next store replaces; stores replace files through a temporary
// file and a rename.  When the folder cannot be had the disk part does nothing.
//
// These implement the providers' cache interfaces (HxPKI/Providers/CertCache.h,
// HxPKI/Providers/CRLRevChecker.h).
#pragma once
#include "CHxText.h"

#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/Providers/CertCache.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace QvkHandler {

// Seconds since 1970; the caches' clock, replaced by tests.
using Clock = std::function<int64_t()>;
int64_t SystemClock();

// The folder of a cache, created when missing ("" when it cannot be had).
std::string CacheFolder(const char* name);
// The cache file name of bytes: hex SHA-1 and the extension (".p7c", ".crl").
std::string CacheFileName(const HxUtil::IConstMem& bytes, const char* extension);
// The largest cache file read.
constexpr uint64_t kMaxCacheFileSize = 16u << 20;

// Asks whether the system may go online for a URL: the prompt and failure texts name it.
// Absent: allowed.
using URLAccessCheck =
    std::function<bool(const std::string& url, const CHxText& prompt, const CHxText& failure)>;

class CertCache : public HxUtil::CBase, public HxCrypt::ICertCache {
public:
    static constexpr int64_t kRetrySeconds = 120;

    explicit CertCache(Clock clock = SystemClock, URLAccessCheck access = nullptr);

    // findBySubject: the chain builder's LDAP server ("LDAP" of its preferences), asked for
    // the subject's name (RFC 4514, percent-encoded as RFC 4516 says) through the
    // "ldap"/"CERT" transport; nothing without either.
    void FetchFromDirectory(HxPKI::IPrefContext& prefs, HxUtil::MultiSession& store,
                            const HxCrypt::CCertName& name, HxCrypt::CertOutput& out) override;
    // fetchByURL: memory, then disk, then (unless the URL failed less than 120 seconds ago,
    // or the access check refuses it) the transport of the URL's scheme for "CERT".  Answers in PEM (every certificate
    // block), as a DER PKCS#7 signedData or as one DER certificate are cached.  A fetch that
    // finds no certificate, or fails, is remembered as a failure; failures propagate.
    void FetchFromURI(HxPKI::IPrefContext& prefs, HxUtil::MultiSession& store,
                      const HxUtil::IConstText& uri, HxCrypt::CertOutput& out) override;

    // The LDAP URL of a subject on a server ("host:port").
    static std::string DirectoryURL(const std::string& server, const HxCrypt::CCertName& name);

private:
    void Fetch(HxUtil::MultiSession& store, const std::string& url, HxCrypt::CertOutput& out);

    Clock clock_;
    URLAccessCheck access_;
    std::map<std::string, std::vector<HxUtil::CMemBlob>> cached_;
    std::map<std::string, int64_t> failures_;
};

// "HxPKI"/"RevokeInfoCacheLifeTime" (seconds): absent, negative or 0x7FFFFFFF, cached CRLs
// never expire; otherwise a file is fresh while now is at most that long after its date.
class CRLCache : public HxUtil::CBase, public HxCrypt::ICRLCache {
public:
    explicit CRLCache(Clock clock = SystemClock) : clock_(std::move(clock)) {}

    void FindByDN(HxPKI::IPrefContext& prefs, const HxCrypt::CCertName& dn, Sink& out) override;
    void FindByURI(HxPKI::IPrefContext& prefs, const HxUtil::IConstText& uri, Sink& out) override;
    void StoreByDN(HxPKI::IPrefContext& prefs, const HxCrypt::CCertName& dn,
                   const HxCrypt::CRL& crl) override;
    void StoreByURI(HxPKI::IPrefContext& prefs, const HxUtil::IConstText& uri,
                    const HxCrypt::CRL& crl) override;
    void Store(HxPKI::IPrefContext& prefs, const HxCrypt::CRL& crl) override;

    // Whether a file dated modified is fresh now.
    bool IsFresh(const HxPKI::IPrefContext& prefs, std::optional<int64_t> modified) const;

private:
    void Find(const HxPKI::IPrefContext& prefs, const std::string& name, Sink& out);
    void Write(const std::string& name, const HxCrypt::CRL& crl);

    Clock clock_;
};

} // namespace QvkHandler
