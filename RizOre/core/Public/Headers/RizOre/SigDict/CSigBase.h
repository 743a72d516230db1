// CSigBase: the state of one signing or validation operation of a signature (the document,
// what is signed, the cabinets the handler fills and reads), and the steps that need only
// that state: the signer's authentication and the value texts and signature information
// handed on after validation.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "SigInfo.h"

#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>
#include <TarvSigRecords.h>

#include <cstdint>

struct SigningAppearanceRecord;

class CSigBase {
public:
    CSigBase();
    void Reset(bool full);

    // Empties the properties, then copies "reason", "location" and "contactInfo" of the
    // options to "Reason", "Location" and "ContactInfo"; 1.
    int32_t SetReasonLocationContact(const CHxCab& options);
    // The handler's signer authentication (and the signing dialogs when it asks for them);
    // true when a signer is ready.
    bool AuthenticateSigner(const TarvSecurityHandlerRec* handler, void* context,
                            int32_t signedObject, SignTargetRecord* target, uint32_t callerWord,
                            uint32_t* noSignerOut, const CHxCab& options, SignFieldRecord* field,
                            int32_t subFilterKind, int32_t digestMethod);

    // "SigValTextTop", "SigValTextDetail", "SigValTextDetails" and "SigValTextTooltip" into
    // the results.
    void BuildValueTexts(const TarvSecurityHandlerRec* handler);
    // When the certificates hold the signer's under "0": its "Name", "IssuerCN" and
    // "SubjectOrg" into the results, and the name to the signature information.
    void RecordSignerNames();
    // The signature information for scripts into out (nothing when out is empty).
    void BuildSigInfo(CHxCab& out, const TarvSecurityHandlerRec* handler);
    // The handler's signature-properties callback (which it must have) over this signature's
    // cabinets for the signed target; the request's mode goes in as mode and comes back.
    void ShowHandlerProperties(const TarvSecurityHandlerRec* handler, void* context,
                               SignTargetRecord& target, int32_t& mode);

    TarvPDDoc document = nullptr;
    int32_t signedObject = 0;
    int32_t authStatus = 0;
    int32_t version = 0;
    int32_t revision = 0;
    int32_t sigType = 0;
    SigInfo sigInfo;
    CHxCab certificates;
    CHxCab properties;
    CHxCab buildData;
    CHxCab results;
    uint32_t uiAllowed = 0;
    CHxText callerText;
    // The appearance of a field's signature while it is authenticated (not owned), or null.
    SigningAppearanceRecord* signingAppearance = nullptr;
};
