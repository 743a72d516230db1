// The engine's members, construction and destruction, names and properties, the last error,
// operation availability and ending, and the reaction to a digital ID that went away.
#include "EngineInternal.h"

#include "CaughtFailure.h"
#include "QvkHandler/CredConstraints.h"
#include "QvkHandler/DigitalIDCollections.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/Loginator.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <RizOre/DSS/DSSig.h>

#include <HxPKI/Context.h>
#include <HxPKI/SPI.h>
#include <RizOre/Settings/CabSecuritySettings.h>

#include <TarvRizOreHFT.h>

#include "HandlerRecords.h"

#include <cstring>
#include <string>

using namespace QvkHandler;

namespace {

// The saved-appearance file of the signature layer, open while this lives ("RizOreHFT"
// entries 8 and 9); opened is false when it could not be opened.
class AppearanceFileUse {
public:
    AppearanceFileUse() {
        opened = gRizOreHFT.hft &&
                 HX_HOST_CALL("QvkHandler", HostEntry<TarvRizOreEx::OpenAppearanceFileProc>(
                                                gRizOreHFT, TarvRizOreEx::kOpenAppearanceFile)(
                                                0, 1)) != 0;
    }
    ~AppearanceFileUse() {
        if (!opened) return;
        try {
            HX_HOST_CALL("QvkHandler", HostEntry<TarvRizOreEx::VoidProc>(
                                           gRizOreHFT, TarvRizOreEx::kCloseAppearanceFile)());
        } catch (...) {
            LogCaughtFailure("QvkHandler", __LINE__, "closing the appearance file");
        }
    }
    AppearanceFileUse(const AppearanceFileUse&) = delete;
    AppearanceFileUse& operator=(const AppearanceFileUse&) = delete;

    int32_t Count() const {
        if (!opened) return 0;
        return HX_HOST_CALL("QvkHandler", HostEntry<TarvRizOreEx::CountAppearancesProc>(
                                              gRizOreHFT, TarvRizOreEx::kCountAppearances)());
    }
    // The name of the appearance (a negative index: the built-in text appearance's), UTF-8.
    std::string NameAt(int32_t index) const {
        TarvText name = HX_HOST_CALL("QvkHandler", HostEntry<TarvRizOreEx::AppearanceNameAtProc>(
                                                       gRizOreHFT, TarvRizOreEx::kAppearanceNameAt)(
                                                       index));
        return name ? ToUtf8(CHxText::Adopt(name)) : std::string();
    }

    bool opened = false;
};

} // namespace

namespace {
// out emptied, then the IDs' certificates in DER under 0, 1, ...
void PutCertificates(TarvCab out, const std::vector<HxPKI::Credential>& ids) {
    CHxCab certificates = CHxCab::Borrow(out);
    certificates.MakeEmpty(true);
    int32_t n = 0;
    for (const HxPKI::Credential& id : ids)
        certificates.PutBinary(n++, id.GetCertificate().getEncoded());
}
} // namespace

CQvkHandlerEngineImpl::CQvkHandlerEngineImpl(int32_t userInterface)
    : userInterface_(userInterface), openerKey_(DSOpenerKey(this)) {}

CQvkHandlerEngineImpl::~CQvkHandlerEngineImpl() {
    DSForgetOpener(this);
    lastUsedCrypt_.reset();
    lastUsedSign_.reset();
    loginator_.reset();
    encryptionIDs_.clear();
    currentID_.reset();
    if (context_) HxPKI::RemoveCredObserver(*context_, this);
    signData_.reset();
    context_.reset();
    signPrefs_.reset();
    placeholder_.reset();
    if (operationParams_) CHxCab::Adopt(operationParams_).Release();
    candidates_.reset();
}

HxPKI::Context& CQvkHandlerEngineImpl::Context() {
    if (!context_) {
        InitProviders();
        auto context = std::make_unique<HxPKI::Context>(SPIConfiguration());
        HxPKI::AddCredObserver(*context, this);
        Loginator::Attach(*context);
        context_ = std::move(context);
    }
    return *context_;
}

std::vector<HxPKI::Credential> CQvkHandlerEngineImpl::DigitalIDs() {
    std::vector<HxPKI::Credential> out;
    HxPKI::Context& c = Context();
    for (auto it = HxPKI::EnumCredentials(c), end = HxPKI::CredentialsEnd(c); !(it == end); ++it)
        out.push_back(*it);
    return out;
}

TarvAtom CQvkHandlerEngineImpl::GetHandlerNameAtom() {
    return HX_HOST_CALL("QvkHandler", HostAtom("Orvane.QvkHandler"));
}

const char* CQvkHandlerEngineImpl::GetTextProperty(const char* name, int32_t index) {
    text_.clear();
    if (!name) return text_.c_str();
    if (std::strcmp(name, "loginName") == 0) {
        if (auto id = ChooseDigitalIDSilently(kUseSign))
            text_ = ToUtf8(HxCrypt::getPartyCN(id->GetCertificate(), true));
    } else if (std::strcmp(name, "loginPath") == 0) {
        if (auto id = ChooseDigitalIDSilently(kUseSign))
            if (std::strcmp(id->GetProvider()->GetID(), "Orvane_FileCredentialProvider") == 0)
                text_ = ToUtf8(id->GetStoreName());
    } else if (std::strcmp(name, "uiName") == 0) {
        text_ = ResourceText("IDS_QvkHANDLERUINAME");
        if (text_.empty()) text_ = "Qvkline Default Security";
    } else if (std::strcmp(name, "buildDate") == 0) {
        text_ = std::string(__DATE__) + " 00:00:00";
    } else if (std::strcmp(name, "appearances") == 0) {
        const AppearanceFileUse file;
        const int32_t count = file.Count();
        if (count != 0 && index < count) text_ = file.NameAt(index);
    } else if (std::strcmp(name, "exception") == 0) {
        text_ = ToUtf8(lastError_);
        lastError_ = CHxText();
        if (text_.empty() && index == -1) text_ = ResourceText("IDS_ErrParameter");
    }
    return text_.c_str();
}

bool CQvkHandlerEngineImpl::GetBoolProperty(const char* name, bool def) {
    if (!name) return def;
    try {
        if (std::strcmp(name, "isLoggedIn") == 0) {
            for (HxPKI::Credential& id : DigitalIDs())
                if (id.GetLoginState() <= HxPKI::kLoggedInAuthorized) return true;
            return false;
        }
        if (std::strcmp(name, "userInterface") == 0) return userInterface_ != 0;
        static const char* const kYes[] = {"signVisible",
                                           "signInvisible",
                                           "signAuthor",
                                           "signValidate",
                                           "signFDF",
                                           "validateFDF",
                                           "docEncrypt",
                                           "docDecrypt",
                                           "exportContact",
                                           "signPKCS1",
                                           "signPKCS7",
                                           "signPKCS1Digest",
                                           "signPKCS7DetachedDigest",
                                           "hashSHA256",
                                           "hashSHA384",
                                           "hashSHA512",
                                           "hashRIPEMD160"};
        for (const char* yes : kYes)
            if (std::strcmp(name, yes) == 0) return true;
    } catch (const HxUtil::CErr&) {
        // A preference that cannot be read keeps the default.
    }
    return def;
}


int32_t CQvkHandlerEngineImpl::GetIntProperty(const char* name, int32_t def) {
    if (!name || std::strcmp(name, "appearances") != 0) return def;
    try {
        return AppearanceFileUse().Count();
    } catch (...) {
        return def;
    }
}

bool CQvkHandlerEngineImpl::IsOperationAvailable(int32_t operation) {
    switch (operation) {
    case 1:
    case 3:
    case 5:
        return currentID_ != nullptr;
    case 8:
        return false;
    case 11:
        return !encryptionIDs_.empty();
    default:
        return operation >= 0 && operation <= 15;
    }
}

int32_t CQvkHandlerEngineImpl::PerformOperation(int32_t operation) {
    switch (operation) {
    case 1:
    case 3:
    case 5:
        if (currentID_) currentID_->ReleaseAuthorization();
        DropCurrentID();
        candidates_.reset();
        if (operationParams_) CHxCab::Adopt(operationParams_).Release();
        operationParams_ = nullptr;
        constraints_.reset();
        loginator_.reset();
        break;
    case 2:
    case 4:
    case 6:
        loginator_.reset();
        break;
    case 11:
        encryptionIDs_.clear();
        break;
    case 14:
        CloseOpenedDocuments();
        for (HxPKI::Credential& id : DigitalIDs())
            id.Logout();
        break;
    default:
        break;
    }
    return 1;
}

void CQvkHandlerEngineImpl::GetEncryptionCertificates(TarvCab out, int32_t uiAllowed) {
    // An operation begun here ends when this call leaves, also on an exception.
    struct Operation {
        std::optional<CredentialOperationGuard> begun;
        ~Operation() {
            if (begun && begun->Selected()) begun->Engine().PerformOperation(begun->Operation());
        }
    } operation;
    if (!IsOperationAvailable(11)) operation.begun.emplace(*this, 11, uiAllowed);
    if (encryptionIDs_.empty() || !out) return;
    PutCertificates(out, encryptionIDs_);
}

CDirSvcsProvider* CQvkHandlerEngineImpl::GetDirectoryServices() {
    return QvkHandlerDirSvcs();
}

std::unique_ptr<DirectDigitalIDs> CQvkHandlerEngineImpl::NewCredentialIterator() {
    Context();
    return std::make_unique<DirectDigitalIDs>(*this, true);
}

void CQvkHandlerEngineImpl::DropCurrentID() {
    currentID_.reset();
}

void CQvkHandlerEngineImpl::MakeCandidates(const std::vector<HxPKI::Credential>& ids) {
    auto list = std::make_unique<std::vector<SigningIDData>>();
    for (const HxPKI::Credential& id : ids)
        list->push_back({std::make_shared<HxPKI::Credential>(id), id});
    candidates_ = std::move(list);
}

void CQvkHandlerEngineImpl::AttachLoginator(TarvPDDoc document) {
    loginator_.reset();
    loginator_ = std::make_unique<LoginatorAttachment>(Context(), document);
}

void CQvkHandlerEngineImpl::ForgetCredential(const HxPKI::Credential& id) {
    if (currentID_ && HxPKI::IsSameCredential(*currentID_, id)) {
        DropCurrentID();
        candidates_.reset();
    }
    for (auto* held : {&lastUsedSign_, &lastUsedCrypt_})
        if (*held && HxPKI::IsSameCredential(**held, id)) held->reset();
}

namespace {
CQvkHandlerEngine* NewEngine(int32_t userInterface) {
    return new CQvkHandlerEngineImpl(userInterface);
}

// After a settings save: the named credential provider of the registered engine's context
// closes its session and opens a new one, which reads its settings again.  Without a
// registered engine, or before its context is made (it will read the settings then), there
// is nothing to refresh.
void RefreshCredentialProvider(const char* name) {
    auto* engine = dynamic_cast<CQvkHandlerEngineImpl*>(RegisteredQvkHandlerEngine());
    if (!engine || !engine->HasContext() || !name) return;
    HxPKI::Context* context = &engine->Context();
    for (auto it = context->CredProvidersBegin(), end = context->CredProvidersEnd(); !(it == end);
         ++it) {
        if (std::strcmp(it->GetID(), name) != 0) continue;
        it->CloseSession(*context);
        it->OpenSession(*context);
        return;
    }
}
} // namespace

void QvkHandler::InstallQvkHandlerEngine() {
    SetQvkHandlerEngineFactory(&NewEngine);
    SetQvkHandlerShutdownHook(&ShutdownProviders);
    SetCredentialProviderRefresh(&RefreshCredentialProvider);
}
