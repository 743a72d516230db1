// The default security handler's engine: the object behind every callback of the handler
// record.  It holds the PKI context its digital IDs come from, the digital ID of the current
// signing operation, the user's encryption IDs of an operation, the last-used IDs and the last
// error text.  What all engines share (the providers handed to the PKI services) is the
// handler global's (EngineGlobal.h).
#pragma once
#include "QvkHandlerEngine.h"

#include "CHxCab.h"

#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/PrefContext.h>

#include <HxUtil/MemBlob.h>

#include <TarvPDModelHFT.h>

#include <osutil/SecretBytes.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QvkHandler {

// Uses of a digital ID.
enum Use : int32_t { kUseSign = 0, kUseEncrypt = 1, kUseCertify = 2 };

// The creator kind of a format: 1 gives 0, 2 gives 2, 3 gives 3.
int32_t CreatorKind(int32_t format);

// The status codes a verification session maps to ("digest" and "idPriv").
int32_t QvkHandlerUtils_DigestStatus(int32_t digestState, int32_t overallState);
// ownID: the signer is one of the user's digital IDs.  revCheckLevel: "Verify:ReqRevCheck".
int32_t QvkHandlerUtils_ComputeIdentityStatus(HxPKI::IDocVerSession& session, bool ownID,
                                              uint32_t revCheckLevel);

// A digital ID the current signing operation may sign with, and its authentication handle
// (may be null).
struct SigningIDData {
    std::shared_ptr<HxPKI::IAuthenticatable> auth;
    HxPKI::Credential id;
};

class LoginatorAttachment;

} // namespace QvkHandler

class ICredConstraints;
class CDirSvcsProvider;
namespace QvkHandler {
class DirectDigitalIDs;
}

class CQvkHandlerEngineImpl : public CQvkHandlerEngine, public HxPKI::ICredObserver {
public:
    explicit CQvkHandlerEngineImpl(int32_t userInterface);
    ~CQvkHandlerEngineImpl() override;
    CQvkHandlerEngineImpl(const CQvkHandlerEngineImpl&) = delete;
    CQvkHandlerEngineImpl& operator=(const CQvkHandlerEngineImpl&) = delete;

    void* GetContext() override { return &Context(); }
    TarvAtom GetHandlerNameAtom() override;
    const char* GetTextProperty(const char* name, int32_t index) override;
    bool GetBoolProperty(const char* name, bool def) override;
    int32_t GetMaxInt() override { return 65535; }
    int32_t GetIntProperty(const char* name, int32_t def) override;
    int32_t Login(int32_t operation, TarvCab parameters, int32_t uiAllowed) override;
    void SetLastError(const CHxText& text) override { lastError_ = text; }
    const CHxText& GetLastError() override { return lastError_; }
    int32_t SelectCredential(void* documentHolder, int32_t operation, TarvText text,
                             TarvCab parameters, int32_t uiAllowed) override;
    int32_t PerformOperation(int32_t operation) override;
    bool IsOperationAvailable(int32_t operation) override;
    void AuthenticateSigner(SigningRequest* request) override;
    bool LoginWithPassword(void* credential, TarvCab parameters, bool interactive) override;
    void BeginSignSession(SignatureSizeRequest* request) override;
    void EndSignSession(SignSessionReport* report) override;
    void ValidateSignature(VerifyRequest* request) override;
    int32_t GetContactExportData(int32_t kind, TarvCab out, int32_t uiAllowed) override;
    int32_t GetReservedData() override { return 0; }
    int32_t OpenCMSEnvelope(TarvEnvelopeOpenRequest* request, uint16_t uiAllowed) override;
    // The certificates of the user's encryption IDs (operation 11 chooses them when none are
    // chosen yet), DER under 0, 1, ... of out, which is emptied first; out is left alone when
    // there are none.
    void GetEncryptionCertificates(TarvCab out, int32_t uiAllowed) override;
    // The handler global's directory services; null while the handler is not up.
    CDirSvcsProvider* GetDirectoryServices() override;
    // A new collection of all the engine's digital IDs, refreshed; the caller's.
    std::unique_ptr<QvkHandler::DirectDigitalIDs> NewCredentialIterator();

    // The PKI context over the registered providers, made on first use.
    HxPKI::Context& Context();
    // Whether that context was made already.
    bool HasContext() const { return context_ != nullptr; }
    // Every digital ID of the context, in provider order.
    std::vector<HxPKI::Credential> DigitalIDs();

    // Default and last-used digital IDs per use (0 signing, 1 encryption, 2 certifying).
    bool IsDefaultCredential(const HxPKI::Credential& id, int32_t use);
    void SetDefaultCredential(const HxPKI::Credential& id, int32_t use);
    void ClearDefaultCredential(int32_t use);
    bool IsLastUsedCredential(const HxPKI::Credential& id, int32_t use);
    void SetLastUsedCredential(const HxPKI::Credential& id, int32_t use);
    void NotifyLastUsedCredentialChanged(int32_t use);
    bool IsStoredLastUsedCredential(const HxPKI::Credential& id, int32_t use);
    // The first digital ID whose certificate's SHA-1 digest is digest.
    std::optional<HxPKI::Credential> FindCredentialByDigest(const HxUtil::IConstMem& digest);
    void ForgetCredential(const HxPKI::Credential& id);

    // The ID the choice takes for the use without asking anybody, among all the engine's IDs
    // and under no filter (QvkHandlerWorkflows_ChooseOneCredentialSilently, Workflows.h): it
    // becomes the last used for the use.
    std::optional<HxPKI::Credential> ChooseDigitalIDSilently(int32_t use);
    // The same among the given IDs only.
    std::optional<HxPKI::Credential> ChooseDigitalIDSilently(int32_t use,
                                                             std::vector<HxPKI::Credential> ids);
    // The final login state: a password, a prompt (three attempts at most), or nothing.
    uint32_t LoginDigitalID(HxPKI::Credential& id, const osutil::SecretBytes& password,
                            const std::string& note, bool interactive);
    uint32_t LoginDigitalID(HxPKI::Credential& id, const char* password, const std::string& note,
                            bool interactive);
    // The ID of the collection that matches the criteria (none: the one the chooser picks)
    // and qualifies for the use, logged in and recorded as last used: 1, else 0.  Criteria
    // that match no ID raise IDS_ErrUnknownCredential, IDs whose certificates do not
    // qualify IDS_ErrNoSelection.
    int32_t LoginMatchingDigitalID(const std::vector<HxPKI::Credential>& ids, int32_t use,
                                   const osutil::SecretBytes& password, const CHxCab& criteria,
                                   const std::string& note, bool interactive);
    // The credential discovery run without user interface over the context, answered from
    // the parameters: the IDs it found.
    std::vector<HxPKI::Credential> DiscoverDigitalIDs(const CHxCab& parameters);
    // One operation's password questions: three showings at most, whatever IDs they are for;
    // a cancel ends them all.  After a refused password the note is the trouble text.
    struct PasswordPrompts {
        explicit PasswordPrompts(std::string firstNote) : note(std::move(firstNote)) {}
        std::string note;
        int left = 3;
        bool cancelled = false;
        // The login is for the operation that follows (a signing): an ID that asks for its
        // password every time stays usable until that operation ends.
        bool forOperation = false;
        bool Over() const { return cancelled || left <= 0; }
    };
    uint32_t PromptForPassword(HxPKI::Credential& id, const std::string& note);
    uint32_t PromptForPassword(HxPKI::Credential& id, PasswordPrompts& prompts);
    // LoginDigitalID within a sequence of prompts that several IDs share (three showings in
    // all, a cancel ends it).
    uint32_t LoginDigitalID(HxPKI::Credential& id, const osutil::SecretBytes& password,
                            PasswordPrompts& prompts, bool interactive);

    // The signing dialog's login of the chosen ID: with the typed password, else the password
    // prompt (three attempts at most), or without a password where the ID allows it.  Logged
    // in, the ID becomes the current ID and the last used for signing (certifying when
    // certify is set) and the request's session is prepared: 1.  Otherwise 0, nothing
    // changed; IDs that need an authentication workflow end here as cancelled.
    int32_t LoginAndPrepareSigning(SigningRequest* request, bool certify,
                                   const HxPKI::Credential& chosen,
                                   const osutil::SecretBytes& password);

    // The signing dialog's list: the signing operation's candidates (made anew from the IDs
    // that pass its filter with refresh, or when no operation made them), the preferred one
    // first (the stored default for the use, else the last used in memory or in the
    // preferences).
    std::vector<HxPKI::Credential> FillSigningCandidates(bool certify, bool refresh);
    // The candidates of the current signing operation; null outside one.
    const std::vector<QvkHandler::SigningIDData>* Candidates() const { return candidates_.get(); }
    // Whether an operation's login interface is registered.
    bool HasLoginator() const { return loginator_ != nullptr; }
    // Until the operation ends, the logins the PKI services need are asked over the document.
    void AttachLoginator(TarvPDDoc document);
    // The IDs that may sign and pass the signing operation's filter, its optional seed values
    // dropped one at a time until at least one passes.
    std::vector<HxPKI::Credential> QualifyingIDs(std::vector<HxPKI::Credential> ids) const;

    // The documents opened on the engine's behalf (the signature layer marks a document with
    // the engine's key when the engine opens its envelope); closing them (log-out) leaves every
    // other document open.  False when the closing failed.
    bool CloseOpenedDocuments();
    uint32_t OpenerKey() const { return openerKey_; }

    // The current signing ID, or null.
    const HxPKI::Credential* CurrentID() const { return currentID_.get(); }

    // ICredObserver.
    void CredentialRemoved(const HxPKI::Credential& id) override { ForgetCredential(id); }

private:
    int32_t LogIn(const CHxCab& parameters, bool interactive);
    void PrepareSigning(SigningRequest* request);
    void DropCurrentID();
    void MakeCandidates(const std::vector<HxPKI::Credential>& ids);
    // No ID can sign: the page the seed values name, opened when it is a browser page the
    // host lets the document reach (true).
    bool OpenedSeedValuePage(TarvPDDoc document);
    // No ID can sign: the add-digital-ID wizard, again while the user asks, until an ID
    // qualifies; the qualifying IDs (none when the user stops).
    std::vector<HxPKI::Credential> AddQualifyingIDs();
    std::unique_ptr<HxPKI::Credential>& LastUsed(int32_t use);

    int32_t userInterface_;
    uint32_t openerKey_;
    CHxText lastError_;
    TarvCab operationParams_ = nullptr;
    // The signing operation's filter of digital IDs (the field's seed values); null accepts all.
    std::unique_ptr<std::vector<QvkHandler::SigningIDData>> candidates_;
    std::unique_ptr<ICredConstraints> constraints_;
    std::unique_ptr<HxPKI::Context> context_;
    std::unique_ptr<HxPKI::Credential> currentID_;
    std::vector<HxPKI::Credential> encryptionIDs_;
    std::unique_ptr<QvkHandler::LoginatorAttachment> loginator_;
    std::unique_ptr<HxPKI::Credential> lastUsedSign_, lastUsedCrypt_;
    std::unique_ptr<HxPKI::PrefContextComposition> signPrefs_;
    std::unique_ptr<HxUtil::IDataSource> placeholder_;
    std::unique_ptr<HxUtil::IDataSource> signData_;
    std::string text_;
};
