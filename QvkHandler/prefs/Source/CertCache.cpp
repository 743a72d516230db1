// The certificate cache: memory, ".p7c" files, online fetches by URL or directory name, and
// the 120-second memory of failed URLs.
#include <QvkHandler/HandlerCaches.h>

#include "CabAccess.h"
#include "CacheFiles.h"
#include "StringTable.h"

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxPKI/Context.h>
#include <HxPKI/Library.h>
#include <HxPKI/Providers/LDAPNames.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/URL.h>
#include <HxUtil/Encoding.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

#include <cstring>
#include <memory>

namespace QvkHandler {

namespace {

struct Blobs : HxUtil::CBase, HxUtil::IOutputIterator<HxUtil::CMemBlob> {
    HxUtil::IOutputIterator<HxUtil::CMemBlob>* Clone() const override { return new Blobs(*this); }
    void Put(const HxUtil::CMemBlob& blob) override { list.push_back(blob); }
    std::vector<HxUtil::CMemBlob> list;
};

struct PEMBlocks : HxUtil::CBase, HxUtil::IOutputIterator<const HxUtil::PEMThingy> {
    HxUtil::IOutputIterator<const HxUtil::PEMThingy>* Clone() const override {
        return new PEMBlocks(*this);
    }
    void Put(const HxUtil::PEMThingy& block) override {
        ++blocks;
        const char* label = block.label.c_str();
        if (!std::strcmp(label, "CERTIFICATE") || !std::strcmp(label, "TRUSTED CERTIFICATE") ||
            !std::strcmp(label, "X509 CERTIFICATE"))
            certs.push_back(block.data);
    }
    int blocks = 0;
    std::vector<HxUtil::CMemBlob> certs;
};

// A SEQUENCE whose first element is the OBJECT IDENTIFIER of PKCS#7 signedData.
bool IsSignedDataContentInfo(const HxUtil::IConstMem& der) {
    static const uint8_t kSignedData[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                          0xF7, 0x0D, 0x01, 0x07, 0x02};
    const uint8_t* p = der.Data();
    const uint32_t n = der.Size();
    if (n < 2 || p[0] != 0x30) return false;
    uint32_t at = 2;
    if (p[1] & 0x80) at += p[1] & 0x7F;
    return n >= at + sizeof kSignedData &&
           std::memcmp(p + at, kSignedData, sizeof kSignedData) == 0;
}

// The certificates of one answer, each decoded once to refuse damaged ones.
void ParseAnswer(const HxUtil::CMemBlob& answer, std::vector<HxUtil::CMemBlob>& certs) {
    PEMBlocks pem;
    HxUtil::ParsePEM(answer, pem);
    std::vector<HxUtil::CMemBlob> found;
    if (pem.blocks > 0) {
        found = pem.certs;
    } else if (IsSignedDataContentInfo(answer)) {
        const HxCrypt::CMSSignedData bundle = HxCrypt::CMSSignedData::fromContentInfo(answer);
        for (auto it = bundle.getCertificatesBegin(); !(it == bundle.getCertificatesEnd()); ++it)
            found.push_back(*it);
    } else {
        found.push_back(answer);
    }
    for (const HxUtil::CMemBlob& der : found) {
        HxCrypt::CCert cert(der);
        cert.getSerialNumber();
        certs.push_back(cert.getEncoded());
    }
}

// A DER PKCS#7 bundle of the certificates, in their order.
HxUtil::CMemBlob Bundle(const std::vector<HxUtil::CMemBlob>& certs) {
    HxCrypt::CMSSignedData bundle;
    for (const HxUtil::CMemBlob& der : certs)
        bundle.addCertificate(HxCrypt::CCert(der));
    return HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(bundle));
}

std::optional<std::vector<HxUtil::CMemBlob>> ReadBundle(const std::string& path) {
    const std::optional<HxUtil::CMemBlob> bytes =
        QvkPrefs::ReadWholeFile(path, kMaxCacheFileSize, "certificate bundle");
    if (!bytes) return std::nullopt;
    try {
        const HxCrypt::CMSSignedData bundle = HxCrypt::CMSSignedData::fromContentInfo(*bytes);
        std::vector<HxUtil::CMemBlob> certs;
        for (auto it = bundle.getCertificatesBegin(); !(it == bundle.getCertificatesEnd()); ++it)
            certs.push_back(*it);
        if (certs.empty()) return std::nullopt;
        return certs;
    } catch (const HxUtil::CErr&) {
        return std::nullopt; // a damaged file is a miss
    }
}

void PutAll(const std::vector<HxUtil::CMemBlob>& certs, HxCrypt::CertOutput& out) {
    for (const HxUtil::CMemBlob& der : certs)
        out.Put(HxCrypt::CCert(der));
}

CHxText WithURL(const char* key, const std::string& url) {
    CHxText text(static_cast<uint16_t>(StringTableNumber(key)));
    text.ReplaceToken("%URL%",
                      CHxText(url.c_str(), static_cast<int32_t>(url.size()), TextEncoding::Utf8));
    return text;
}

} // namespace

CertCache::CertCache(Clock clock, URLAccessCheck access)
    : clock_(std::move(clock)), access_(std::move(access)) {}

std::string CertCache::DirectoryURL(const std::string& server, const HxCrypt::CCertName& name) {
    return "ldap://" + server + "/" +
           HxCrypt::PercentEncodeDN(HxCrypt::LDAPDistinguishedName(name));
}

void CertCache::FetchFromDirectory(HxPKI::IPrefContext& prefs, HxUtil::MultiSession& store,
                                   const HxCrypt::CCertName& name, HxCrypt::CertOutput& out) {
    try {
        std::unique_ptr<HxPKI::ITransport> probe(HxPKI::CreateTransport("ldap", "CERT"));
    } catch (const HxUtil::CErr&) {
        return; // no LDAP transport
    }
    const std::string server = HxCrypt::ProviderPrefs::GetChainBuilderLDAP(prefs).c_str();
    if (server.empty()) return;
    Fetch(store, DirectoryURL(server, name), out);
}

void CertCache::FetchFromURI(HxPKI::IPrefContext&, HxUtil::MultiSession& store,
                             const HxUtil::IConstText& uri, HxCrypt::CertOutput& out) {
    Fetch(store, HxUtil::ToString(uri).c_str(), out);
}

void CertCache::Fetch(HxUtil::MultiSession& store, const std::string& url,
                      HxCrypt::CertOutput& out) {
    const HxUtil::CMemBlob urlBytes(url.data(), static_cast<uint32_t>(url.size()));
    const std::string name = CacheFileName(urlBytes, ".p7c");
    if (auto hit = cached_.find(name); hit != cached_.end()) {
        PutAll(hit->second, out);
        return;
    }
    const std::string folder = CacheFolder("CertCache");
    const std::string file = folder.empty() ? std::string() : folder + "/" + name;
    if (!file.empty()) {
        if (std::optional<std::vector<HxUtil::CMemBlob>> certs = ReadBundle(file)) {
            PutAll(*certs, out);
            return;
        }
    }
    if (auto failed = failures_.find(url); failed != failures_.end()) {
        if (clock_() - failed->second <= kRetrySeconds) return;
        failures_.erase(failed);
    }
    if (access_ && !access_(url, WithURL("IDS_CERT_TrustManagerPrompt", url),
                                 WithURL("IDS_CERT_TrustManagerFailure", url)))
        return;

    std::vector<HxUtil::CMemBlob> certs;
    try {
        const HxPKI::URL parsed(url.c_str());
        std::unique_ptr<HxPKI::ITransport> transport(
            HxPKI::CreateTransport(parsed.GetScheme().c_str(), "CERT"));
        Blobs answers;
        std::unique_ptr<HxPKI::Context> own;
        auto* context = dynamic_cast<HxPKI::Context*>(&store);
        if (!context) context = (own = std::make_unique<HxPKI::Context>()).get();
        transport->Send(*context, parsed, HxUtil::CMemBlob(), answers, 0);
        for (const HxUtil::CMemBlob& answer : answers.list)
            ParseAnswer(answer, certs);
    } catch (...) {
        failures_[url] = clock_();
        throw;
    }
    if (certs.empty()) {
        failures_[url] = clock_();
        return;
    }
    PutAll(certs, out);
    cached_[name] = certs;
    if (!file.empty()) QvkPrefs::ReplaceWholeFile(file, Bundle(certs), 0644);
}

} // namespace QvkHandler
