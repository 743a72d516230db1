// The providers the handler hands to the PKI services with the caches they keep between runs,
// the user's digital-ID files (kept in the profile with their IDs' certificates), the
// certificates trusted for the run and the prompt.
#include "EngineInternal.h"

#include "QvkHandler/EngineGlobal.h"

#include "CSubPluginPrefs.h"
#include "LegacyKeyFileOpener.h"
#include "PluginUtilsLockbox.h"
#include "SelfSignedCredDirProvider.h"
#include "QvkHandlerGlobalPrefs.h"

#include <HxAuth/ArcotID.h>
#include <HxAuth/Mechanisms.h>
#include <QvkHandler/CredConstraints.h>
#include <QvkHandler/FileAccessors.h>
#include <QvkHandler/HandlerCaches.h>
#include <QvkHandler/ProviderImports.h>
#include <QvkHandler/Transports.h>
#include <QvkHandler/Workflows.h>

#include <HxCrypt/Algorithms/CryptBackend.h>
#include <HxPKI/CMSSig.h>
#include <HxPKI/Library.h>
#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/Providers/ChainBuilderProvider.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/Providers/FileCredentialDirProvider.h>
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxPKI/Providers/KeychainProvider.h>
#include <HxPKI/Providers/LTVProp.h>
#include <HxPKI/Providers/OCSPRevChecker.h>
#include <HxPKI/Providers/PKCS11Provider.h>
#include <HxPKI/Providers/TSPSigProp.h>

#include "RizOre/Directory/NzbDirectory.h"
// The roaming credential provider, its account database and the enrollment registry.
#include "HostFrame.h"
#include <TarvCoreToolHFT.h>
#include "SubPluginsRoaming.h"
#include <RC/RCCredentialProvider.h>
#include <RC/RCDiscovery.h>
#include <RC/RCEnroll.h>
#include <TarvViewLanguageHFT.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <map>
#include <memory>

namespace QvkHandler {

namespace {

// The user's digital-ID files, kept in the handler preferences ("QvkHandler:DigitalIDFiles")
// with their IDs' certificates; saved passwords in the lockbox.  PKCS#12 bytes held in
// memory (a login with "cPFX") are no file of the user's and are never listed.
class ProfileFiles : public HxCrypt::IFileCredProviderImports {
public:
    ProfileFiles()
        : imports_(prefs_, GetPasswordLockbox(), [] {
              try {
                  return IsPasswordSavingAllowed();
              } catch (...) {
                  return false;
              }
          }) {
        // Legacy profile files (".dov") open through the key file reader.
        SetLegacyKeyFileOpener(OpenLegacyProfileKeyFile);
    }

    void enumerateFiles(HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*>& out) override {
        imports_.enumerateFiles(out);
    }
    void getCerts(const HxCrypt::IBinaryFileAccessor& file,
                  HxUtil::IOutputIterator<const HxCrypt::CCert>& out, bool credentials) override {
        if (Listed(file)) imports_.getCerts(file, out, credentials);
    }
    void addCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                 bool credentials) override {
        if (Listed(file)) imports_.addCert(file, cert, credentials);
    }
    void removeFile(const HxCrypt::IBinaryFileAccessor& file) override {
        if (Listed(file)) imports_.removeFile(file);
    }
    void eraseCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                   bool credentials) override {
        if (Listed(file)) imports_.eraseCert(file, cert, credentials);
    }
    HxCrypt::CSecData getSavedPassword(const HxCrypt::IBinaryFileAccessor& file) override {
        return Listed(file) ? imports_.getSavedPassword(file) : HxCrypt::CSecData();
    }
    void savePassword(const HxCrypt::IBinaryFileAccessor& file,
                      const HxCrypt::CSecData& password) override {
        if (Listed(file)) imports_.savePassword(file, password);
    }
    HxCrypt::ICredentialFileImpl*
    openCredentialFile(HxCrypt::IBinaryFileAccessor* accessor) override {
        return imports_.openCredentialFile(accessor);
    }

private:
    static bool Listed(const HxCrypt::IBinaryFileAccessor& file) {
        return dynamic_cast<const CInMemoryPFXAccessor*>(&file) == nullptr;
    }

    CQvkHandlerPrefs prefs_;
    FileCredProviderImports imports_;
};

// Made on first use; the shutdown ends it with the lockbox it was handed.
std::unique_ptr<ProfileFiles> gImports;

ProfileFiles& Imports() {
    if (!gImports) gImports = std::make_unique<ProfileFiles>();
    return *gImports;
}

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
        return {ToUtf8(token.GetLabel()), ToUtf8(token.GetManufacturerID()),
                ToUtf8(token.GetModel()), ToUtf8(token.GetSerialNumber())};
    }

    P11CredentialCache cache_;
};

// Chain building downloads an issuer only when the host's trust manager lets it reach the
// address; a refusal the user was not asked about shows the failure text.
bool MayFetchCertificate(const std::string& url, const CHxText& prompt, const CHxText& failure) {
    return QvkHandlerUtils_CheckURLAccess(nullptr, url, true, ToUtf8(prompt), ToUtf8(failure));
}

// Made and registered in the order of the members; members end in reverse, so a provider
// goes before the cache it was handed.
struct Providers {
    CQvkHandlerPrefs prefs;
    CertCache certCache{SystemClock, &MayFetchCertificate};
    std::unique_ptr<HxPKI::SPI> chainBuilder;
    std::unique_ptr<HxCrypt::OCSPRevChecker> ocsp;
    std::unique_ptr<HxCrypt::TSPSigProp> timeStamps;
    std::unique_ptr<HxCrypt::LTVProp> longTerm;
    std::unique_ptr<HxCrypt::CRLRevChecker> crl; // owns its CRL cache
    std::unique_ptr<HxCrypt::FileCredentialProvider> files;
    std::unique_ptr<HxCrypt::FileCredentialDirProvider> fileDirectory;
    std::unique_ptr<SelfSignedCredDirProvider> ownIDs;
    TokenCertCache tokenCerts{prefs};
    std::unique_ptr<PKCS11::CredentialProvider> tokens;
    std::unique_ptr<PKCS11::DirectoryProvider> tokenDirectory;
    // The roaming accounts: the handler's database, or, without the handler's global object,
    // the preference store of accounts alone.
    LockboxSAMLProtector ownProtector;
    std::unique_ptr<RCCredentialDBImpl> ownAccounts;
    std::unique_ptr<RC::CredentialProvider> roaming;
    // The SASL mechanisms of roaming logins, registered with the PKI registry.
    std::unique_ptr<HxAuth::PlainAuthMechanism> plain;
    std::unique_ptr<HxAuth::ArcotIDAuthMechanism> arcotID;
    std::unique_ptr<HxAuth::QnAAuthMechanism> qna;
    std::unique_ptr<HxPKI::SPI> keychain;
    std::unique_ptr<HxPKI::SPI> keychainDirectory;
};

// The host's user-interface language for the signing servers: its record of kind 2.
std::string RoamingLanguage() {
    TarvViewLanguage::LanguageRecord record{};
    record.size = sizeof record;
    record.kind = 2;
    HostCall("QvkHandlerGlobal", __LINE__, [&] {
        HostEntry<TarvViewLanguage::GetLanguageRecordProc>(gTarvViewHFT, TarvViewLanguage::kGetLanguageRecord)(
            &record);
    });
    record.text[sizeof record.text - 1] = 0;
    return record.text;
}

// The crypto layer's strict-algorithm switch follows the host's FIPS mode; a host that cannot
// say runs outside it.
void SetCryptoStrictMode() {
    TarvBool32 fips = 0;
    try {
        HostCall("QvkHandlerGlobal", __LINE__, [&] {
            fips = HostEntry<TarvCoreTool::FipsModeProc>(gCoreToolHFT, TarvCoreTool::kFipsMode)();
        });
    } catch (...) {
        fips = 0;
    }
    HxCrypt::setStrictAlgorithmMode(fips != 0);
}

// "Orvane_RoamingID" / "DefaultServerInfo".
// The server of the roaming account that holds a credential of the roaming provider, which a
// signing server ("Tqrv") constraint compares with its address.
std::optional<std::string> RoamingServerOf(const HxPKI::Credential& id) {
    const HxPKI::ICredProvider* provider = id.GetProvider();
    if (!provider || std::strcmp(provider->GetID(), RC::CredentialProvider::kID) != 0)
        return std::nullopt;
    try {
        return std::string(RC::RCPCredential::AccountOf(id).GetServerURL().GetText().c_str());
    } catch (const std::bad_cast&) {
        return std::nullopt;
    }
}

std::pair<HxUtil::CText, HxUtil::CText> DefaultRoamingServer() {
    CPrefsCab prefs("Orvane_RoamingID");
    CHxCab info = CHxCab::Adopt(prefs.GetCab("DefaultServerInfo"));
    if (info.IsEmpty() || !info.HasKey("ServerName") || !info.HasKey("URL")) return {};
    return {HxUtil::CText(TextEntry(info, "ServerName").c_str()), HxUtil::CText(TextEntry(info, "URL").c_str())};
}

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
    std::unique_ptr<Providers> p;
    try {
        SetCryptoStrictMode();
        HxPKI::RegisterPKCS1SigFactories();
        HxPKI::RegisterCMSSigFactories();
        Qvkline::RegisterHTTPTransports();
        Qvkline::RegisterLDAPTransports();
        CreateNzbDirProvider(); // the address book's directory, once, before every provider
        p = std::make_unique<Providers>();
        p->chainBuilder = HxPKI::NewChainBuilder(&p->certCache);
        p->chainBuilder->Register();
        p->ocsp = std::make_unique<HxCrypt::OCSPRevChecker>();
        p->ocsp->Register();
        p->timeStamps = std::make_unique<HxCrypt::TSPSigProp>(); // registers itself
        p->longTerm = std::make_unique<HxCrypt::LTVProp>();
        p->crl = std::make_unique<HxCrypt::CRLRevChecker>(new CRLCache());
        p->crl->Register();
        p->files = std::make_unique<HxCrypt::FileCredentialProvider>(&Imports());
        p->files->Register();
        p->fileDirectory = std::make_unique<HxCrypt::FileCredentialDirProvider>();
        p->fileDirectory->Register();
        p->ownIDs = std::make_unique<SelfSignedCredDirProvider>();
        p->ownIDs->Register();
        p->tokens = std::make_unique<PKCS11::CredentialProvider>(&p->tokenCerts);
        p->tokens->Register();
        p->tokenDirectory = std::make_unique<PKCS11::DirectoryProvider>();
        p->tokenDirectory->Register();
        {
            RC::CredentialDB* accounts =
                gRoamingCredentialHook ? gRoamingCredentialHook() : nullptr;
            if (!accounts) {
                p->ownAccounts = std::make_unique<RCCredentialDBImpl>(&p->ownProtector);
                accounts = p->ownAccounts.get();
            }
            const std::string language = RoamingLanguage();
            p->roaming = std::make_unique<RC::CredentialProvider>(accounts, language.c_str());
            p->roaming->Register();
            RC::SetDefaultServerInfoReader(&DefaultRoamingServer);
            SetRoamingServerLookup(&RoamingServerOf);
            RC::RegisterHeadlessSteps();
        }
        p->plain = std::make_unique<HxAuth::PlainAuthMechanism>();
        HxPKI::SPIRegistry::RegisterIFace(p->plain.get());
        p->arcotID = std::make_unique<HxAuth::ArcotIDAuthMechanism>();
        HxPKI::SPIRegistry::RegisterIFace(p->arcotID.get());
        p->qna = std::make_unique<HxAuth::QnAAuthMechanism>();
        HxPKI::SPIRegistry::RegisterIFace(p->qna.get());
        RC::EnrollFactory::Init();
        p->keychain = HxPKI::NewKeychainCredentialProvider();
        p->keychain->Register();
        p->keychainDirectory = HxPKI::NewKeychainDirectoryProvider();
        p->keychainDirectory->Register();
    } catch (...) {
        // The registry lists what registered before the failure, and p goes as this unwinds:
        // the registry goes first, so that nothing lists a deleted provider and the next call
        // starts over.
        DestroyNzbDirProvider();
        HxPKI::Terminate();
        throw;
    }
    gProviders = std::move(p);
}

bool ProvidersInitialised() {
    return gProviders != nullptr;
}

void ShutdownProviders() {
    gTrusted.clear(); // held in host memory
    DestroyNzbDirProvider();
    // Also without a start: a context made before it (a signature's chain) made the registry
    // on first use, in this host's memory.
    HxPKI::Terminate();
    if (gProviders) {
        gProviders.reset();
        PKCS11::clearModules(); // the modules live in host memory too
    }
    gImports.reset(); // after the file provider that was handed it
    ReleasePasswordLockbox(); // its open store lives in host memory
}

bool AddDigitalIDFile(const std::string& path, const osutil::SecretBytes& password) {
    ProfileFiles& imports = Imports();
    std::unique_ptr<HxCrypt::ICredentialFileImpl> file(
        imports.openCredentialFile(new CBinaryFileAccessor(path.c_str())));
    const HxCrypt::CSecData form = HxCrypt::MakeP12PasswordKey(SecretText(password));
    if (!file->unlock(form)) return false;
    const HxCrypt::IBinaryFileAccessor& accessor = *file->getAccessor();
    for (auto it = file->credentialsBegin(), end = file->credentialsEnd(); !(it == end); ++it)
        imports.addCert(accessor, *it, true);
    for (auto it = file->certificatesBegin(), end = file->certificatesEnd(); !(it == end); ++it)
        imports.addCert(accessor, *it, false);
    file->lock();
    return true;
}

void ForgetDigitalIDFiles() {
    struct Files : HxUtil::CBase, HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*> {
        HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*>* Clone() const override {
            return new Files();
        }
        void Put(HxCrypt::IBinaryFileAccessor* const& file) override { held.emplace_back(file); }
        std::vector<std::unique_ptr<HxCrypt::IBinaryFileAccessor>> held;
    } files;
    ProfileFiles& imports = Imports();
    imports.enumerateFiles(files);
    for (const auto& file : files.held)
        imports.removeFile(*file);
}

void SetTrustedCertificates(std::vector<HxUtil::CMemBlob> certificates) {
    gTrusted = std::move(certificates);
}
const std::vector<HxUtil::CMemBlob>& TrustedCertificates() {
    return gTrusted;
}

} // namespace QvkHandler
