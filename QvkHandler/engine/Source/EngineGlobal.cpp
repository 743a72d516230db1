// The providers the handler hands to the PKI services with the caches they keep between runs,
// the user's digital-ID files (kept in memory with their IDs' certificates), the certificates
// trusted for the run and the prompt.
#include "EngineInternal.h"

#include "QvkHandler/EngineGlobal.h"

#include "CSubPluginPrefs.h"
#include "QvkHandlerGlobalPrefs.h"

#include <QvkHandler/HandlerCaches.h>
#include <QvkHandler/ProviderImports.h>
#include <QvkHandler/Transports.h>

#include <HxPKI/CMSSig.h>
#include <HxPKI/Library.h>
#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/Providers/ChainBuilderProvider.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/Providers/FileCredentialDirProvider.h>
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxPKI/Providers/OCSPRevChecker.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include <algorithm>
#include <map>
#include <memory>

namespace QvkHandler {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes DerOf(const HxCrypt::CCert& cert) {
    const HxUtil::CMemBlob der = cert.getEncoded();
    return Bytes(der.Data(), der.Data() + der.Size());
}

std::string PathOf(const HxCrypt::IBinaryFileAccessor& file) {
    return Utf8(file.getPath());
}

// The user's digital-ID files: each with the certificates of its IDs and its other
// certificates, as the provider last saw them; no password is kept.
class DigitalIDFiles : public HxCrypt::IFileCredProviderImports {
public:
    struct Entry {
        std::string path;
        std::vector<Bytes> credentials, certificates;
    };

    void enumerateFiles(HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*>& out) override {
        for (const Entry& e : entries)
            out.Put(new HxCrypt::CFilePathAccessor(e.path));
    }
    void enumerateCachedCerts(const HxCrypt::IBinaryFileAccessor& file,
                              HxUtil::IOutputIterator<const HxCrypt::CCert>& out,
                              bool credentials) override {
        if (Entry* e = Find(PathOf(file)))
            for (const Bytes& der : credentials ? e->credentials : e->certificates)
                out.Put(HxCrypt::CCert(HxUtil::CMemBlob(der.data(), uint32_t(der.size()))));
    }
    void addCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                 bool credentials) override {
        Entry* e = Find(PathOf(file));
        if (!e) {
            entries.push_back(Entry{PathOf(file), {}, {}});
            e = &entries.back();
        }
        auto& list = credentials ? e->credentials : e->certificates;
        const Bytes der = DerOf(cert);
        if (std::find(list.begin(), list.end(), der) == list.end()) list.push_back(der);
    }
    void remove(const HxCrypt::IBinaryFileAccessor& file) override {
        const std::string path = PathOf(file);
        std::erase_if(entries, [&](const Entry& e) { return e.path == path; });
    }
    void eraseCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                   bool credentials) override {
        if (Entry* e = Find(PathOf(file))) {
            auto& list = credentials ? e->credentials : e->certificates;
            std::erase(list, DerOf(cert));
        }
    }
    HxCrypt::CSecData getSavedPassword(const HxCrypt::IBinaryFileAccessor&) override { return {}; }
    void setSavedPassword(const HxCrypt::IBinaryFileAccessor&, const HxCrypt::CSecData&) override {}
    HxCrypt::ICredentialFileImpl* open(HxCrypt::IBinaryFileAccessor* accessor) override {
        return new HxCrypt::P12CredentialFile(accessor);
    }

    Entry* Find(const std::string& path) {
        for (Entry& e : entries)
            if (e.path == path) return &e;
        return nullptr;
    }

    std::vector<Entry> entries;
};

// The certificates found on tokens, kept in the handler preferences
// ("QvkHandler:P11Credentials") as the PKCS#11 provider asks for them.
class TokenCertCache : public PKCS11::ICredentialInfoCache {
public:
    explicit TokenCertCache(CPrefsCab& prefs) : cache_(prefs) {}

    void GetCerts(PKCS11::IToken& token,
                  HxUtil::IOutputIterator<const HxUtil::CMemBlob>& sink) override {
        std::vector<HxCrypt::CCert> certs;
        HxUtil::CVirtualInserter<const HxCrypt::CCert, std::vector<HxCrypt::CCert>> out(certs);
        cache_.getCerts(Info(token), out);
        for (const HxCrypt::CCert& cert : certs)
            sink.Put(cert.getEncoded());
    }
    void AddCert(PKCS11::IToken& token, const HxCrypt::CCert& cert) override {
        cache_.addCert(Info(token), cert);
    }
    void RemoveCert(PKCS11::IToken& token, const HxCrypt::CCert& cert) override {
        cache_.removeCert(Info(token), cert);
    }

private:
    static P11TokenInfo Info(PKCS11::IToken& token) {
        return {Utf8(token.GetLabel()), Utf8(token.GetManufacturerID()), Utf8(token.GetModel()),
                Utf8(token.GetSerialNumber())};
    }

    P11CredentialCache cache_;
};

// Made and registered in the order of the members; members end in reverse, so a provider
// goes before the cache it was handed.
struct Providers {
    CQvkHandlerPrefs prefs;
    CertCache certCache;
    std::unique_ptr<HxPKI::SPI> chainBuilder;
    std::unique_ptr<HxCrypt::OCSPRevChecker> ocsp;
    std::unique_ptr<HxCrypt::CRLRevChecker> crl; // owns its CRL cache
    std::unique_ptr<HxCrypt::FileCredentialProvider> files;
    std::unique_ptr<HxCrypt::FileCredentialDirProvider> fileDirectory;
    TokenCertCache tokenCerts{prefs};
    std::unique_ptr<PKCS11::CredentialProvider> tokens;
    std::unique_ptr<PKCS11::DirectoryProvider> tokenDirectory;
};

DigitalIDFiles gFiles;
std::unique_ptr<Providers> gProviders;
std::vector<HxUtil::CMemBlob> gTrusted;
IPrompt* gPrompt = nullptr;

} // namespace

void SetPrompt(IPrompt* prompt) {
    gPrompt = prompt;
}
IPrompt* Prompt() {
    return gPrompt;
}

void InitProviders() {
    if (gProviders) return;
    {
        CQvkHandlerPrefs prefs;
        QvkHandler_WriteDefaultValidationPrefs(prefs);
    }
    if (!HxPKI::IsInitialized()) HxPKI::Initialize();
    HxPKI::RegisterPKCS1SigFactories();
    HxPKI::RegisterCMSSigFactories();
    Qvkline::RegisterHTTPTransports();
    Qvkline::RegisterLDAPTransports();
    auto p = std::make_unique<Providers>();
    p->chainBuilder = HxPKI::NewChainBuilder(&p->certCache);
    p->chainBuilder->Register();
    p->ocsp = std::make_unique<HxCrypt::OCSPRevChecker>();
    p->ocsp->Register();
    p->crl = std::make_unique<HxCrypt::CRLRevChecker>(new CRLCache());
    p->crl->Register();
    p->files = std::make_unique<HxCrypt::FileCredentialProvider>(&gFiles);
    p->files->Register();
    p->fileDirectory = std::make_unique<HxCrypt::FileCredentialDirProvider>();
    p->fileDirectory->Register();
    p->tokens = std::make_unique<PKCS11::CredentialProvider>(&p->tokenCerts);
    p->tokens->Register();
    p->tokenDirectory = std::make_unique<PKCS11::DirectoryProvider>();
    p->tokenDirectory->Register();
    gProviders = std::move(p);
}

bool ProvidersInitialised() {
    return gProviders != nullptr;
}

void ShutdownProviders() {
    gTrusted.clear(); // held in host memory
    if (!gProviders) return;
    if (HxPKI::IsInitialized()) HxPKI::Terminate();
    gProviders.reset();
}

bool AddDigitalIDFile(const std::string& path, const osutil::SecretBytes& password) {
    HxCrypt::P12CredentialFile file(new HxCrypt::CFilePathAccessor(path));
    osutil::SecretBytes terminated(password);
    const uint8_t nul = 0;
    terminated.Append(&nul, 1);
    const HxCrypt::CSecData form = HxCrypt::PKCS12PasswordForm(
        HxUtil::CText(reinterpret_cast<const char*>(terminated.data())));
    if (!file.unlock(form)) return false;
    DigitalIDFiles::Entry entry{path, {}, {}};
    for (auto it = file.credentialsBegin(), end = file.credentialsEnd(); !(it == end); ++it)
        entry.credentials.push_back(DerOf(*it));
    for (auto it = file.certificatesBegin(), end = file.certificatesEnd(); !(it == end); ++it)
        entry.certificates.push_back(DerOf(*it));
    if (DigitalIDFiles::Entry* known = gFiles.Find(path))
        *known = std::move(entry);
    else
        gFiles.entries.push_back(std::move(entry));
    return true;
}

void ForgetDigitalIDFiles() {
    gFiles.entries.clear();
}

void SetTrustedCertificates(std::vector<HxUtil::CMemBlob> certificates) {
    gTrusted = std::move(certificates);
}
const std::vector<HxUtil::CMemBlob>& TrustedCertificates() {
    return gTrusted;
}

} // namespace QvkHandler
