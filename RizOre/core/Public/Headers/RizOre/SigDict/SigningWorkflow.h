// SigningWorkflow: the model behind the signing dialog.  It gathers what the dialog needs
// before it opens (the signing reasons, the signature field's seed values) and answers the
// dialog's questions that depend on the document and the field: an imposed appearance
// filter, whether and how the document may be locked after signing, and the certification
// level.  The dialogs themselves are reached through ISigningDialogs.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "CQelObj.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/Credential.h>
#include <osutil/SecretBytes.h>

#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>
#include <TarvSigRecords.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAPIconFile;
class SigLayerAppearanceFileRef;
class SigningWorkflow;

// The signing and certification dialogs.  Until they are installed, both answer 0: a signer
// who still has to be chosen interactively is not chosen.
class ISigningDialogs {
public:
    virtual ~ISigningDialogs() = default;
    // The signing dialogs over the workflow; 1 to continue.
    virtual int32_t RunSigningWorkflow(SigningWorkflow& workflow) = 0;
    // The certification-level dialog for the field, starting at level; it leaves its level
    // there.  Its answer; 1 to continue.
    virtual int32_t RunMDPSetting(TarvQelObj field, int32_t& level) = 0;
};
ISigningDialogs* SigningDialogs();
ISigningDialogs* SetSigningDialogs(ISigningDialogs* dialogs); // answers the earlier ones

// The appearance of the signature being made: the options that receive the chosen saved
// appearance ("index"), and whether the widget is visible (only then is an appearance built).
struct SigningAppearanceRecord {
    TarvCab output = nullptr;
    bool visible = false;
};

// What the signature operations hand the workflow (not owned).
struct SigningWorkflowRequest {
    TarvPDDoc document = nullptr;
    const TarvSecurityHandlerRec* handler = nullptr;
    void* context = nullptr;
    SigningRequest* request = nullptr;
    SignFieldRecord* field = nullptr;
    uint32_t uiAllowed = 0;
    SigningAppearanceRecord* appearance = nullptr;
};

class SigningWorkflow {
public:
    // One signing identity offered to the user; the credential is the default handler's own,
    // null for another handler.
    struct DigitalID {
        HxCrypt::CCert certificate;
        CHxText name;
        int32_t needsPassword = 0;
        std::shared_ptr<HxPKI::Credential> credential;
    };
    using DigitalIDSink = std::function<void(const DigitalID&)>;

    explicit SigningWorkflow(const SigningWorkflowRequest& request);

    // The field's "SV" as a cabinet (empty without one); host errors 0x2001000E ("SV" not a
    // dictionary) and 0x20010012 (a "Type" other than /SV).
    static TarvCab ReadSeedValues(const CQelObj& fieldDict);
    bool FieldHasLockAction() const;
    // Bits: 1 offer the lock option, 2 preset it, 4 required by the seed values.
    int32_t GetLockDocumentOptions() const;
    bool HasAppearanceFilter() const;
    bool IsAppearanceFilterRequired() const;
    CHxText GetAppearanceFilter() const;
    static int32_t GetMDPLevel(const CHxCab& cab);
    bool HasNoMDPSeed() const;
    int32_t GetCertificationLevel();
    int32_t ChooseCertificationLevel(TarvQelObj field, int32_t& level);

    // What the signing dialogs read of the request, its field and the preferences.
    bool isDataSignature() const;
    bool isCertification() const;
    bool hasAppearance() const;
    bool hasUserReasons() const { return ReasonsEditable(); }
    bool allowReason() const;
    bool allowOtherInfo() const;
    bool showDocumentWarnings() const;
    bool requireWarningsReview() const;
    // The reasons to offer, in list order.
    std::vector<CHxText> getReasons() const;
    CHxText getLocation() const;
    CHxText getContactInfo() const;
    void getDigitalIDs(const DigitalIDSink& sink, bool refresh) const;
    // The handler's appearance label (message kind 7) in one of its two variants.
    CHxText getLabelText(int32_t variant) const;
    void* getViewerDocument() const;
    TarvQelObj getSignatureField() const;
    // The user's saved-appearance file: the signature layer's, found once for this workflow.
    CAPIconFile& getAppearanceFile() const;
    int32_t getSavedAppearanceIndex() const;
    // The signature plug-in's review of the document's warnings for a permission (-1 none):
    // a cabinet of findings the caller owns.
    TarvCab reviewWarnings(int32_t permission) const;
    // Whether the request's handler is this plug-in's own.
    bool IsDefaultHandler() const;

    const SigningWorkflowRequest& Request() const { return request_; }
    const CHxCab& SeedValues() const { return seedValues_; }
    const CHxCab& Reasons() const { return reasons_; }
    bool ReasonsEditable() const { return reasonsEditable_ != 0; }

private:
    bool IsFormTemplate() const;
    void LoadReasons();
    SigningWorkflowRequest request_;
    uint16_t reasonsEditable_ = 1;
    CHxCab reasons_;
    CHxCab seedValues_;
    mutable std::shared_ptr<SigLayerAppearanceFileRef> appearanceFile_;
};

// Documents the security-settings export wrote in this process: their certification level is
// 2 whatever the seed values say.  A closing document is forgotten (the next one may get its
// handle).
void NoteSecuritySettingsDocument(TarvPDDoc doc);
bool IsSecuritySettingsDocument(TarvPDDoc doc);
void ForgetSecuritySettingsDocument(TarvPDDoc doc);

// The default handler engine's services the signing dialogs reach through the workflow: the
// identities it offers for the request (rediscovered first with refresh), and the login of one
// of them with an optional password (non-zero when it can sign).
struct DefaultHandlerSigningServices {
    void (*listSigningIDs)(const SigningWorkflowRequest& request,
                           const SigningWorkflow::DigitalIDSink& sink, bool refresh) = nullptr;
    int32_t (*loginFromContext)(const SigningWorkflowRequest& request,
                                const SigningWorkflow::DigitalID& id,
                                const osutil::SecretBytes* password) = nullptr;
    // Runs the add-digital-ID wizard over the request's engine: true when the user finished it;
    // found receives the certificates (DER) of the IDs the run discovered.
    bool (*addSigningID)(const SigningWorkflowRequest& request,
                         std::vector<HxUtil::CMemBlob>& found) = nullptr;
};
void SetDefaultHandlerSigningServices(const DefaultHandlerSigningServices& services);
const DefaultHandlerSigningServices& GetDefaultHandlerSigningServices();
