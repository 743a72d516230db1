// SigningWorkflow: the model behind the signing dialog.  It gathers what the dialog needs
// before it opens (the signing reasons, the signature field's seed values) and answers the
// dialog's questions that depend on the document and the field: an imposed appearance
// filter, whether and how the document may be locked after signing, and the certification
// level.  The dialogs themselves are reached through ISigningDialogs.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "CQelObj.h"

#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>
#include <TarvSigRecords.h>

#include <cstdint>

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

// What the signature operations hand the workflow (not owned).
struct SigningWorkflowRequest {
    TarvPDDoc document = nullptr;
    const TarvSecurityHandlerRec* handler = nullptr;
    void* context = nullptr;
    SigningRequest* request = nullptr;
    SignFieldRecord* field = nullptr;
    uint32_t uiAllowed = 0;
};

class SigningWorkflow {
public:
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

    const SigningWorkflowRequest& Request() const { return request_; }
    const CHxCab& SeedValues() const { return seedValues_; }
    const CHxCab& Reasons() const { return reasons_; }
    bool ReasonsEditable() const { return reasonsEditable_ != 0; }

private:
    bool IsFormTemplate() const;
    SigningWorkflowRequest request_;
    uint16_t reasonsEditable_ = 1;
    CHxCab reasons_;
    CHxCab seedValues_;
};

// Documents the security-settings export wrote in this process: their certification level is
// 2 whatever the seed values say.
void NoteSecuritySettingsDocument(TarvPDDoc doc);
bool IsSecuritySettingsDocument(TarvPDDoc doc);
