// The signature layer's callbacks in every TarvTelvorHandlerRec, by which the host's signature
// plug-in signs and validates signature fields, shows their status, and reads and sets their
// seed values.  No exception leaves a callback: failures become answers, stored texts or alerts.
#pragma once
#include "RizOre/Fields/SigFieldState.h"

#include <TarvTelvorCallbacks.h>

// Installs the callbacks into the records the signature layer builds from now on, and the thin
// field-state table when none is installed.
void InstallCSignCallbacks();

// The field state of (document, field, widget) for the handler the reference or the atom
// names; with required, a missing handler or state raises.  Null without a state table.
SigFieldState* CSign_GetFieldState(TarvPDDoc document, TarvQelObj field, TarvQelObj widget,
                                   TarvAtom handler, void* scriptHandler, bool required);

// The certificates of the field's signature information (its validated state's, signer
// first) and those of the handler's digital IDs, as DER under "0", "1", ...; none when there
// are none to be had.
class CHxCab;
void CSign_GetFieldCertificates(TarvPDDoc document, TarvQelObj field, CHxCab& out);
void CSign_GetMyIDCertificates(TarvAtom handler, CHxCab& out);

extern "C" {
// 1 when the first certificate of the field's signature is one of the handler's digital IDs,
// 2 when it is none of them, 0 when the signature names no certificate (or on failure).
int32_t CSign_IsSignedByMyID(TarvAtom handler, TarvPDDoc doc, TarvQelObj field);
int32_t CSign_BeginSign(TarvTelvorSignParams* params, void** sigData);
int32_t CSign_PrepareSigDict(TarvPDDoc doc, void* sigData, TarvQelObj field, TarvQelObj widget,
                             void** object, int32_t* kind);
int32_t CSign_EndSign(TarvPDDoc doc, void* sigData, TarvQelObj field, TarvQelObj widget,
                      void* object, int32_t kind);
void CSign_FreeSigData(void* sigData);
TarvText CSign_GetErrorText(void* sigData);
int32_t CSign_GetValidity(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
void CSign_HideStatus(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
void CSign_RefreshStatus(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
void CSign_RefreshAppearance(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, int32_t quiet);
TarvText CSign_GetStatusText(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, int32_t quiet);
int32_t CSign_ValidateField(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, TarvAtom handler,
                            void* scriptHandler, int32_t interactive);
void CSign_RunFollowUp(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, TarvAtom handler,
                       void* scriptHandler, int32_t action);
int32_t CSign_IsSigned(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, TarvAtom handler);
void CSign_ShowStatus(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, int32_t mode,
                      int32_t interactive);
TarvBool32 CSign_CanSign(TarvAtom handler, int32_t kind);
// 1 done; 0 without a document or script object, and after a failure (reported).
int32_t CSign_ExportSeedValue(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, void* object,
                              void* arguments);
int32_t CSign_ImportSeedValue(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, void* object,
                              void* arguments);
TarvCab CSign_GetStateCab(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
// Data signatures: begin 1 (the object handed out), another non-negative answer of the handler,
// -1 missing arguments, -2 failure; end 1 signed, 0 not signed, -1, -2, the object freed in
// every case; validate 1 or -2.
int32_t CSign_BeginDataSig(TarvTelvorDataSigParams* params, void** dataSig);
int32_t CSign_EndDataSig(void* dataSig, TarvTelvorDataSigOutput* output);
int32_t CSign_ValidateDataSig(TarvTelvorDataSigParams* params, TarvCab results);
// An object-layer document's signature dictionary: signing 1, 0 not signed, -2 failure (its
// reason in the block when setup[0] is 0); validation 1, -1 bad arguments, -2 failure (its
// reason under "statusText").  Without a handler named, validation takes the dictionary's.
int32_t CSign_SignSigDict(TarvTelvorSigDictParams* params);
int32_t CSign_Validate(TarvTelvorSigDictParams* params, TarvCab results);
}
