// The PKCS#11 providers: digital IDs on cryptographic tokens reached through the Cryptoki
// libraries (modules) the user adds.  A context's session holds the tokens seen through it;
// each token its Cryptoki session, its login state, its digital IDs and its certificate
// objects.  Tokens in the same slot with the same identity share one process-wide record with
// the count of logins and the remembered PIN.  Before login a token's IDs come from the
// engine's certificate cache.  The directory provider offers the tokens' certificates to chain
// building; the workflows find the IDs on a token or add IDs to one.
#pragma once
#include <HxPKI/CertSource.h>
#include <HxPKI/Credential.h>
#include <HxPKI/Discovery.h>
#include <HxPKI/MultiSession.h>
#include <HxPKI/Providers/PKCS11Module.h>
#include <HxPKI/SPI.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/Workflow.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace PKCS11 {

constexpr const char* kCredentialProviderID = "Orvane_P11CredentialProvider";
constexpr const char* kDirectoryProviderID = "Orvane_P11DirProvider";
// The preference key of the module list, in the section named by the provider's identifier.
constexpr const char* kModulesKey = "Modules";
// The workflow store's entry of the token chosen and opened.
constexpr const char* kOpenedTokenIter = "Orvane_OpenedTokenIter";
// A session, module or credential of another kind (the cast failure).
constexpr uint32_t kErrCast = 0x10000001u;

class IToken;
class CPSession;
class CPToken;
class CredentialProvider;

// The engine's certificate cache for tokens.
class ICredentialInfoCache : public HxUtil::VirtualDestructor {
public:
    // Every cached certificate of the token, as DER.
    virtual void GetCerts(IToken& token, HxUtil::IOutputIterator<const HxUtil::CMemBlob>& sink) = 0;
    virtual void AddCert(IToken& token, const HxCrypt::CCert& cert) = 0;
    virtual void RemoveCert(IToken& token, const HxCrypt::CCert& cert) = 0;
};

class ITokenObserver : public HxUtil::VirtualDestructor {
public:
    virtual void TokenAdded(IToken&) {}
    virtual void TokenRemoved(IToken&) {}
};

using TokenIterator = HxUtil::CIterator<IToken>;

// A loaded module as the security settings show it.
class IModule : public HxUtil::VirtualDestructor {
public:
    using Version = std::pair<uint8_t, uint8_t>;
    virtual bool Equals(const IModule& other) const = 0;
    // The session's tokens of this module.
    virtual TokenIterator TokensBegin() = 0;
    virtual TokenIterator TokensEnd() = 0;
    virtual Version GetCryptokiVersion() = 0;
    virtual Version GetLibraryVersion() = 0;
    virtual HxUtil::CText GetManufacturerID() = 0;
    virtual HxUtil::CText GetLibraryDescription() = 0;
    virtual HxUtil::CText GetPath() = 0;
};

using ModuleViewIterator = HxUtil::CIterator<IModule>;

class IToken : public HxPKI::IAuthenticatable {
public:
    virtual IModule& GetModule() = 0;
    virtual HxPKI::CredPosition CredentialsBegin() = 0;
    virtual HxPKI::CredPosition CredentialsEnd() = 0;
    // Without trailing blanks.
    virtual HxUtil::CText GetLabel() = 0;
    virtual HxUtil::CText GetManufacturerID() = 0;
    virtual HxUtil::CText GetModel() = 0;
    virtual HxUtil::CText GetSerialNumber() = 0;
    virtual CK_SLOT_ID GetSlotID() = 0;
    // Read from the token at each call.
    virtual bool IsWriteProtected() = 0;
    virtual bool HasProtectedAuthPath() = 0;
    // Never throws.
    virtual bool CheckPassword(const HxUtil::IConstText& pin) = 0;
    virtual void ChangePassword(const HxUtil::IConstText& pin) = 0;
    // The first step of the token's add workflow.
    virtual void AddWorkflowSteps(HxUtil::StepSink& sink) = 0;
};

// One token in one slot of one module, shared by every session that sees it.
struct TokenRecord {
    Module* module = nullptr;
    CK_SLOT_ID slot = 0;
    uint8_t label[32] = {}, manufacturer[32] = {}, model[16] = {}, serial[16] = {};
    uint32_t openCount = 0;
    uint32_t loginCount = 0;
    HxCrypt::CSecData pin;

    // Read from the module: C_GetSlotInfo, then C_GetTokenInfo.
    static TokenRecord Read(Module& module, CK_SLOT_ID slot);
    bool Matches(const TokenRecord& other) const;
};
using TokenRecords = std::list<TokenRecord>;
// The process-wide records, made on first use.
TokenRecords& tokenRecords();

// An X.509 certificate object of a token, its subject and value read on demand.
struct CertObject {
    explicit CertObject(CK_OBJECT_HANDLE handle) : handle(handle) {}
    CK_OBJECT_HANDLE handle;
    std::optional<HxCrypt::CCertName> subject;
    std::optional<HxCrypt::CCert> cert;
};

class CPCredential : public HxUtil::CBase, public HxPKI::ICredential {
public:
    CPCredential(CPToken* token, const HxCrypt::CCert& cert);
    CPCredential(CPToken* token, const CredInfo& info);

    uint32_t GetLoginState() override;
    uint32_t Logout() override;
    uint32_t PrepareLogin(bool flag) override;
    uint32_t CancelLogin() override;
    uint32_t LoginWithPassword(const HxUtil::IConstText& pin) override;
    uint32_t LoginWithoutPassword() override;
    HxUtil::CMemBlob GetCertificate() override;
    HxUtil::CText GetName() override;
    HxUtil::CText GetDisplayName() override { return HxUtil::CText(); }
    const char* GetType() override { return "PKCS11"; }
    HxUtil::CText GetLocation() override;
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override;

    const HxCrypt::CCert& Certificate() const;
    CredInfo* Info() const { return info_.get(); }
    // Binds the credential to the objects its token's session found for it.
    void Bind(const CredInfo& info) { info_ = std::make_unique<CredInfo>(info); }
    // Lets go of the session's objects; keeps a copy of the certificate, which the credential
    // goes on showing.
    void Unbind();
    CPToken& Token() const { return *token_; }

private:
    CPToken* token_;
    std::optional<HxCrypt::CCert> cert_;
    std::unique_ptr<CredInfo> info_;
};

class CPModule;

class CPToken : public HxUtil::CBase, public IToken {
public:
    using Credentials = std::list<std::unique_ptr<CPCredential>>;
    using CertObjects = std::list<CertObject>;

    // Opens the token's Cryptoki session and loads its credentials.
    CPToken(CPSession* session, const ModuleIterator& module, CK_SLOT_ID slot);
    // Logs out without synchronising, closes the session; never throws.
    ~CPToken() override;
    CPToken(const CPToken&) = delete;
    CPToken& operator=(const CPToken&) = delete;

    uint32_t GetLoginState() override { return state_; }
    uint32_t Logout() override;
    uint32_t PrepareLogin(bool flag) override;
    uint32_t CancelLogin() override;
    uint32_t LoginWithPassword(const HxUtil::IConstText& pin) override;
    uint32_t LoginWithoutPassword() override;
    IModule& GetModule() override;
    HxPKI::CredPosition CredentialsBegin() override;
    HxPKI::CredPosition CredentialsEnd() override;
    HxUtil::CText GetLabel() override;
    HxUtil::CText GetManufacturerID() override;
    HxUtil::CText GetModel() override;
    HxUtil::CText GetSerialNumber() override;
    CK_SLOT_ID GetSlotID() override { return record_->slot; }
    bool IsWriteProtected() override;
    bool HasProtectedAuthPath() override;
    bool CheckPassword(const HxUtil::IConstText& pin) override;
    void ChangePassword(const HxUtil::IConstText& pin) override;
    void AddWorkflowSteps(HxUtil::StepSink& sink) override;

    // The PIN in its encoded, masked form.
    uint32_t LoginWithPin(const HxCrypt::CSecData& pin);
    bool CheckPin(const HxCrypt::CSecData& pin);
    // The token is still in its slot with the same identity.
    bool IsPresent();
    void Refresh();
    // Stores the ID on the token unless a credential has an equal certificate.
    void AddCredential(const HxCrypt::CCert& cert, const HxCrypt::CPrivateKey& key);

    Module& module() const { return *record_->module; }
    const ModuleIterator& modulePosition() const { return modulePos_; }
    const TokenRecord& record() const { return *record_; }
    CK_SESSION_HANDLE session() const { return cksession_; }
    CPSession& Session() const { return *session_; }
    Credentials& CredentialList() { return credentials_; }
    CertObjects& CertificateObjects() { return certObjects_; }
    // A handle on the credential in the session's context.
    HxPKI::Credential Handle(Credentials::iterator at);

private:
    void OpenCryptokiSession();
    void PublicSync();
    void FullSync();
    void UpdateCertObjects();
    Credentials::iterator FindByCert(const HxCrypt::CCert& cert);
    void Append(std::unique_ptr<CPCredential> credential, bool cache);
    // Login succeeded: counts it, remembers the PIN (when given) and synchronises.
    void LoggedIn(const HxCrypt::CSecData* pin);

    Credentials credentials_;
    CPSession* session_;
    TokenRecords::iterator record_;
    uint32_t state_ = HxPKI::kLoggedOut;
    CK_SESSION_HANDLE cksession_ = 0;
    ModuleIterator modulePos_;
    std::unique_ptr<CPModule> moduleView_;
    CertObjects certObjects_;
};

// The provider's session in one context.
class CPSession : public HxUtil::CBase, public HxUtil::ISession {
public:
    using Tokens = std::list<std::unique_ptr<CPToken>>;
    struct PendingDecryption {
        PrivateKey key;
        HxUtil::CMemBlob input;
    };

    CPSession(HxUtil::MultiSession* context, CredentialProvider* provider,
              ICredentialInfoCache* cache);
    ~CPSession() override;

    HxUtil::MultiSession& Context() const { return *context_; }
    CredentialProvider* Provider() const { return provider_; }
    ICredentialInfoCache* Cache() const { return cache_; }
    Tokens& TokenList() { return tokens_; }
    std::vector<ITokenObserver*>& Observers() { return observers_; }
    std::set<std::string>& Removed() { return removed_; }
    std::unique_ptr<PendingDecryption>& Pending() { return pending_; }
    bool IsRemoved(const Module& module) const;
    // The first token whose record matches what the slot now shows; end when none.
    Tokens::iterator FindToken(Module& module, CK_SLOT_ID slot);
    TokenIterator TokensBegin();
    TokenIterator TokensEnd();

private:
    Tokens tokens_;
    HxUtil::MultiSession* context_;
    ICredentialInfoCache* cache_;
    CredentialProvider* provider_;
    std::unique_ptr<PendingDecryption> pending_;
    std::vector<ITokenObserver*> observers_;
    std::set<std::string> removed_;
};

// A module view that is also the iterator over the session's modules.
class CPModule : public HxUtil::CBase, public IModule, public HxUtil::IIterator<IModule> {
public:
    CPModule(CPSession* session, ModuleIterator position);
    CPModule(const CPModule& other);
    CPModule& operator=(const CPModule&) = delete;

    bool Equals(const IModule& other) const override;
    TokenIterator TokensBegin() override;
    TokenIterator TokensEnd() override;
    Version GetCryptokiVersion() override;
    Version GetLibraryVersion() override;
    HxUtil::CText GetManufacturerID() override;
    HxUtil::CText GetLibraryDescription() override;
    HxUtil::CText GetPath() override;

    IIterator<IModule>* Clone() const override { return new CPModule(*this); }
    IModule& Get() const override { return const_cast<CPModule&>(*this); }
    bool Equals(const IIterator<IModule>* other) const override;
    void Next() override;

    Module* module() const { return moduleAt(position_); }

private:
    void SkipRemoved();
    const CK_INFO& Info();

    CPSession* session_;
    ModuleIterator position_;
    CK_INFO info_{};
    bool filled_ = false;
};

class CredentialProvider : public HxUtil::CBase, public HxPKI::ICredProvider {
public:
    explicit CredentialProvider(ICredentialInfoCache* cache) : cache_(cache) {}

    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kCredentialProviderID; }
    void Register() override;

    void OpenSession(HxUtil::MultiSession& store) override;
    void CloseSession(HxUtil::MultiSession& store) override;
    bool HasSession(HxUtil::MultiSession& store) override;
    bool CanFindLocations(HxUtil::MultiSession& store) override;
    void GetFindLocations(HxUtil::MultiSession& store,
                          HxUtil::IOutputIterator<HxPKI::IFindLocation*>& sink) override;
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession& store) override;
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession& store) override;
    void Refresh(HxUtil::MultiSession& store, bool force) override;
    // 1 not logged in, 3 write-protected, 2 an observer keeps it, 4 allowed.
    uint32_t CanDeleteCredential(HxUtil::MultiSession& store,
                                 const HxPKI::CredPosition& cred) override;
    void DeleteCredential(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;
    HxPKI::ISigCreator* CreateSigCreator(HxUtil::MultiSession& store,
                                         const HxPKI::CredPosition& cred, int32_t sigKind,
                                         const HxCrypt::CAlgorithmID& digestAlgorithm) override;
    void DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;
    HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession& store,
                                   const HxUtil::IConstMem& ciphertext) override;
    HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession& store) override;
    // The login state of the credential's token.
    uint32_t GetSessionLoginState(HxUtil::MultiSession& store,
                                  const HxPKI::CredPosition& cred) override;

    // The provider among the context's credential providers; kErrCast when none.
    static CredentialProvider& FromContext(HxPKI::Context& context);
    static CPSession* FindSession(HxUtil::MultiSession& store);
    // Loads the module (failures propagate) and lists its path in the preferences.
    std::unique_ptr<IModule> AddModule(HxUtil::MultiSession& store, const HxUtil::IConstText& path);
    ModuleViewIterator ModulesBegin(HxUtil::MultiSession& store);
    ModuleViewIterator ModulesEnd(HxUtil::MultiSession& store);
    void RemoveModule(HxUtil::MultiSession& store, IModule& module);
    IToken* GetCredentialToken(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred);
    void AddTokenObserver(HxUtil::MultiSession& store, ITokenObserver* observer);
    void RemoveTokenObserver(HxUtil::MultiSession& store, ITokenObserver* observer);

    // The token and the credential a position names; kErrCast for another provider's.
    static std::pair<CPToken*, CPToken::Credentials::iterator>
    Locate(const HxPKI::CredPosition& cred);

private:
    CPSession& Session(HxUtil::MultiSession& store);

    ICredentialInfoCache* cache_;
};

class DirectoryProvider : public HxUtil::CBase, public HxPKI::IDirectoryProvider {
public:
    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kDirectoryProviderID; }
    void Register() override;
    // Every certificate object of the session's tokens the query accepts; with an issuer
    // name only objects of that subject have their value read.
    void FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                   HxPKI::CertSink& out) override;
    // No trust of its own: false.
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     HxPKI::CertInfo& info) override;
};

// --- the workflows ---

class TokenFindLocation : public HxUtil::CBase, public HxPKI::IFindLocation {
public:
    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return "Orvane_P11_FL"; }
    uint32_t GetKind() const override { return 1; }
    // Choose and open a token, then add all of its IDs to the results.
    void StartWorkflow(HxUtil::Workflow& workflow) override;
};

// The reason a token step is not ready when its PIN was refused.
constexpr const char* kReasonPinRefused = "P11_PIN_REFUSED";

class SelectAndOpenTokenStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual TokenIterator TokensBegin() const = 0;
    virtual TokenIterator TokensEnd() const = 0;
    virtual void SetSelection(const TokenIterator& token) = 0;
    virtual void SetPassword(const HxUtil::IConstText& pin) = 0;
    virtual void SetFlag(int32_t value) = 0;
};

class SelectAndOpenTokenStepImpl : public SelectAndOpenTokenStep {
public:
    // Refreshes the provider and forgets the choice and the PIN.
    void prepare(HxUtil::Workflow& workflow) override;
    // A wrong PIN: not ready (kReasonPinRefused), and the token stays as it was.
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    void complete(HxUtil::Workflow& workflow) override;
    TokenIterator TokensBegin() const override;
    TokenIterator TokensEnd() const override;
    void SetSelection(const TokenIterator& token) override { choice_ = token; }
    // Kept masked.
    void SetPassword(const HxUtil::IConstText& pin) override;
    void SetFlag(int32_t value) override { flag_ = value; }

private:
    bool Chosen() const;

    CPSession* session_ = nullptr;
    TokenIterator choice_;
    int32_t flag_ = 0;
    HxCrypt::CSecData pin_;
};

class SelectAndAddCredentialsStepImpl : public HxPKI::SelectAndAddCredentialsStep {
public:
    void prepare(HxUtil::Workflow& workflow) override;
    void complete(HxUtil::Workflow& workflow) override;
    CertIterator CertificatesBegin() const override;
    CertIterator CertificatesEnd() const override;

private:
    IToken* token_ = nullptr;
    std::vector<HxCrypt::CCert> certs_;
};

// A way of adding IDs to a token.
class TokenAddWorkflow : public HxPKI::IFace {
public:
    virtual void StartWorkflow(IToken& token, HxUtil::Workflow& workflow) = 0;
};

class TAW_ImportExistingCredentials : public HxUtil::CBase, public TokenAddWorkflow {
public:
    HxUtil::CText GetName() const override;
    const char* GetID() const override { return "Orvane_TAW_Import"; }
    void StartWorkflow(IToken& token, HxUtil::Workflow& workflow) override;
};

class TAW_AddSelfSigned : public HxUtil::CBase, public TokenAddWorkflow {
public:
    HxUtil::CText GetName() const override;
    const char* GetID() const override { return "Orvane_TAW_Generate"; }
    void StartWorkflow(IToken& token, HxUtil::Workflow& workflow) override;
};

class ChooseTokenAddWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    using Choices = HxUtil::CIterator<const HxPKI::IFace>;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual IToken& GetToken() const = 0;
    virtual Choices ChoicesBegin() const = 0;
    virtual Choices ChoicesEnd() const = 0;
    virtual void SetChoice(const Choices& choice) = 0;
    virtual Choices GetChoice() const = 0;
};

class ChooseTokenAddWorkflowStepImpl : public ChooseTokenAddWorkflowStep {
public:
    explicit ChooseTokenAddWorkflowStepImpl(IToken* token);
    void prepare(HxUtil::Workflow& workflow) override;
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    void complete(HxUtil::Workflow& workflow) override;
    IToken& GetToken() const override { return *token_; }
    Choices ChoicesBegin() const override;
    Choices ChoicesEnd() const override;
    void SetChoice(const Choices& choice) override { choice_ = choice; }
    Choices GetChoice() const override { return choice_; }

private:
    IToken* token_;
    std::vector<std::unique_ptr<TokenAddWorkflow>> ways_;
    Choices choice_;
};

class FinishTokenAddWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    using CertIterator = HxUtil::CIterator<const HxCrypt::CCert>;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual IToken& GetToken() const = 0;
    virtual CertIterator CertificatesBegin() const = 0;
    virtual CertIterator CertificatesEnd() const = 0;
};

class FinishTokenAddWorkflowStepImpl : public FinishTokenAddWorkflowStep {
public:
    explicit FinishTokenAddWorkflowStepImpl(IToken* token) : token_(token) {}
    // The pairs of the file opened by the step before.
    void prepare(HxUtil::Workflow& workflow) override;
    // Stores each pair on the token; failures propagate.
    void complete(HxUtil::Workflow& workflow) override;
    IToken& GetToken() const override { return *token_; }
    CertIterator CertificatesBegin() const override;
    CertIterator CertificatesEnd() const override;

private:
    IToken* token_;
    std::vector<std::pair<HxCrypt::CCert, HxCrypt::CPrivateKey>> pairs_;
};

// Collects the new ID's specification, then makes the ID and stores it on the token.
class TokenSpecificCollectSelfSignedAttributesStep : public HxPKI::CollectSelfSignedAttributesStep {
public:
    explicit TokenSpecificCollectSelfSignedAttributesStep(IToken* token) : token_(token) {}
    void complete(HxUtil::Workflow& workflow) override;

private:
    IToken* token_;
};

} // namespace PKCS11
