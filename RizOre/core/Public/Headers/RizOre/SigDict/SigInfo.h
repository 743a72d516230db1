// The signature-information cabinet of a signature: what validation found (validity of the
// value, the document and the signed object, identity validity, trust and modification flags)
// and the display states derived from it.  Every read and write makes sure the cabinet exists;
// a missing key reads as its default.  The "ORVQ:" keys are read by the host's signature
// plug-in from the cabinets it is handed.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <TarvSecurityHandler.h>

#include <cstdint>

// Validity states of "digest", "doc" and "obj".
enum SigValidity : int32_t {
    kSigValUnknown = 0,
    kSigValUnknownTrouble = 1,
    kSigValUnknownBytesNotReady = 2,
    kSigValInvalidTrouble = 3,
    kSigValUnused = 4,
    kSigValJustSigned = 5,
    kSigValFalse = 6,
    kSigValTrue = 7,
};
// The script name of a validity state; values of 8 and above count as 0.
const char* SigValidityName(int32_t state);

struct SigInfo {
    CHxCab cab;
    bool formTemplate = false; // set by the signature field for a form template

    TarvCab Cab() {
        cab.EnsureCab();
        return cab.Cab();
    }

    int32_t Digest();
    int32_t Doc();
    int32_t Obj();
    int32_t Id();
    int32_t TrustFlags();
    bool Mod();
    int32_t DocModsInvalSig();
    bool Auth();
    bool Fdf();
    bool Data();
    int32_t Ds();
    int32_t ModState();
    int32_t SigIconState();
    int32_t ModIconState();
    CHxText SignerName(); // a copy
    CHxText InvalidTroubleReason();

    void SetDigest(int32_t v);
    void SetDoc(int32_t v);
    void SetObj(int32_t v);
    void SetId(int32_t v);
    void SetTrustFlags(int32_t v);
    void SetMod(bool v);
    void SetDocModsInvalSig(int32_t v);
    void SetAuth(bool v);
    void SetAuthSig(int32_t v);
    void SetFdf(bool v);
    void SetData(bool v);
    void SetSignerName(TarvText name);

    int32_t Int(const char* key, int32_t def);
    bool Bool(const char* key, bool def);
    void PutInt(const char* key, int32_t v);
    void PutBool(const char* key, bool v);
};

void SigInfo_SetUnbound(SigInfo& info);
void SigInfo_SetTrouble(SigInfo& info);
void SigInfo_SetBytesNotReady(SigInfo& info);
// textId: a string number, or 0 with a text of the caller's.
void SigInfo_SetInvalidTrouble(SigInfo& info, uint32_t textId, const char* text);
void SigInfo_SetJustSigned(SigInfo& info);
void SigInfo_SetByErrorKind(SigInfo& info, int32_t kind, uint32_t textId, const char* text);
void SigInfo_SetVerifyHandler(SigInfo& info, const TarvSecurityHandlerRec* handler);
bool SigInfo_IsUnvalidated(SigInfo& info);
// Derives and stores the modification state, the icon states, "ds" and the property text;
// never throws.
void SigInfo_BuildStatusText(SigInfo& info);
// The appearance layer to show; the null atom when none (never throws).
TarvAtom SigInfo_GetLayerName(SigInfo& info, const TarvSecurityHandlerRec* handler, int32_t layer);

// The derivation rules by themselves.
int32_t SigInfo_ModState(SigInfo& info);
int32_t SigInfo_SigIconState(int32_t modState, int32_t id, int32_t trustFlags, bool auth,
                             bool warn);
int32_t SigInfo_ModIconState(int32_t modState, bool auth, bool warn);
int32_t SigInfo_DsOfIconState(int32_t iconState);

// Status texts (kinds 0 to 8); a new text, or none (an empty wrapper) for a kind above 8 and
// after any failure.
CHxText SigInfo_GetStatusText(SigInfo& info, const TarvSecurityHandlerRec* handler, int32_t kind,
                              int32_t line);
// The detail lines (kind 2, at most 10, up to the first empty one) in one text, a blank
// between them; empty when there is none.
CHxText SigInfo_GetDetailText(SigInfo& info, const TarvSecurityHandlerRec* handler);
// Identity texts (kinds 8 sentence, 9 detail line, 10 tooltip).
CHxText SigInfo_GetIdentityText(SigInfo& info, const TarvSecurityHandlerRec* handler, int32_t kind);
// The text of a string with "%sR%" replaced by the invalid-trouble reason (withReason) or by
// nothing.
CHxText SigInfo_ReasonText(SigInfo& info, uint32_t textId, bool withReason);
// The "%sDATA%" replacement of the signature.
CHxText SigInfo_DataText(SigInfo& info);
