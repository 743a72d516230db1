// CSigField: one signature form field of an open document: the field dictionary, its widget and
// through its CSigDict part the field's signature dictionary (/V).  It enforces the field's seed
// values before signing, writes the new /V with the field's lock and modification-detection
// references, checks the byte range against the saved revisions before validation, and
// translates the seed value for the digital-ID choice and for scripts.
#pragma once
#include "RizOre/SigDict/CSigDict.h"

#include "CHxCab.h"
#include "CQelObj.h"
#include "ErrorDocument.h"
#include "ScriptValue.h"

#include <TarvFormsHFT.h>
#include <TarvSecurityHandler.h>
#include <TarvSigRecords.h>

#include <cstdint>
#include <string>

// What the signing request says of the signature being made.
struct SigFieldSignParams {
    bool certify = false;
    int32_t permission = -1; // -1: none asked
};

class CSigField : public CSigDict {
public:
    CSigField();
    ~CSigField();

    void Reset(bool releaseObjects);
    void ClearRevisionInfo();
    // Binds field and widget; the field's /V becomes the signature dictionary when it is one.
    void Attach(const CQelObj& field, const CQelObj& widget);
    // Reads /V (IDS_ErrSigInvalidData when it is no dictionary) and loads it; with checkRange
    // the revision check runs without raising.
    void LoadSigDict(bool checkRange);
    // Loads /V without the range check, signs the digest and fills the placeholders; 1.
    int32_t SignDigest(const TarvSecurityHandlerRec* handler, void* engine,
                       PlaceholderRecord* record);
    bool IsCertificationSignature() const;

    // Signing.
    void ApplySeedValueOptions(const TarvSecurityHandlerRec* handler);
    bool PrepareSign(const TarvSecurityHandlerRec* handler, void* engine, int32_t documentKind,
                     const CHxCab& scriptCab, TarvQelObj callerObject,
                     const SigFieldSignParams& params);
    void CheckSeedValueChoices();
    void CreateSigDict(const TarvSecurityHandlerRec* handler, void* engine,
                       PlaceholderRecord* record);
    void ApplyLocks();
    void WriteLockPermission();

    // Validation.
    void LoadForValidation();
    // 1 when the second range ends within one byte of a saved revision's end; else 0, or with
    // raise a validation_error (IDS_ErrSigInvalidRange).
    int32_t CheckRevisionRange(bool raise);
    // The signature dictionary must be defined within the signed span (IDS_ErrSigInvalidData,
    // detail IDS_ErrSigInvalidRange): a dictionary redefined by a later update is not the one
    // that was signed.
    void CheckSigDictInRange();
    void UpdateModificationState();

    // The validity texts of the signature into the results, then SetIconStateEntries.
    void BuildStatusTexts(const TarvSecurityHandlerRec* handler);
    // "ORVQ:sigIconState" from the sign-info (1 when absent) and "ORVQ:sigDisplayOnPageIcon"
    // from the preference "RizOre:DisplayValidIcon" (0 or 1 as stored, else 2; 2 without the
    // global state).
    void SetIconStateEntries();

    // Seed values.
    void GetSeedValueCab(CHxCab& out) const;
    // The raw "Cert", "TimeStamp" and "AddRevInfo" of the object replaced by "certspec",
    // "timeStampspec" and "shouldAddRevInfo".
    void ExportSeedValue(IScriptValue& object) const;
    // Writes the certificate, time-stamp and revocation entries of the arguments' seed-value
    // object (property "0") into /SV.  Everything is converted before /SV changes: a bad
    // certificate (IDS_ErrCtx_CertParsing) leaves /SV as it was.
    void ImportSeedValue(const IScriptValue& arguments);
    // The forms plug-in's view of the field.  The field as a forms field, null when the field
    // is no dictionary or no field of its document's form.
    TarvFormsField FormsField() const;
    // The field's full name ("" when the forms plug-in does not know the field).
    std::string GetFullName() const;
    // The forms plug-in's 104-byte attribute record of the field: nothing happens unless the
    // field is a dictionary and the record is set.
    void GetWidgetAttributes(TarvSigTextParams* record) const;
    void SetWidgetAttributes(const TarvSigTextParams* record) const;

    // The DER of a script certificate object ("binary": upper-case hex of one DER certificate).
    HxUtil::CMemBlob CertificateToDER(const IScriptValue& certificate) const;

    CQelObj field;
    CQelObj widget;
    // Written by the revision check: the signed revision's number, the number of revisions, the
    // end of the second byte range; the fourth word stays 0.
    int32_t revisionInfo[4] = {};
    TarvQelObj callerObject{};
    CHxCab signOptions;
    uint32_t preparationResult = 0;
    bool certify = false;
    int32_t P = -1;
    uint32_t modeWord = 0; // set outside the field; zero lets the appearance be resolved by name

private:
    ErrorDocument Doc() const;
    bool WidgetIsVisible() const;
    void SetSignOptions(const CHxCab& scriptCab);
};
