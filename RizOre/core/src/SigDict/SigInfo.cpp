/*
 * Keeps a signature's validation state in a cabinet and derives from it what is shown to the user.
 * The setters record separate states for the digest, the document and the objects, along with the
 * signer's identity and trust. SigInfo_BuildStatusText then reduces these to one modification
 * state, picks the two icons from it, and folds the signature icon into the coarse "ds" value.
 * SigInfo_GetLayerName reads that stored "ds", so the status has to be built first for its own
 * layer names to be right.
 */
#include "RizOre/SigDict/SigInfo.h"

#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "CaughtFailure.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "PluginUtilsIdStatus.h"

namespace {

// Indexed by state number, so the order is fixed. The bare numbers in the functions below are the
// same states: 4 is unused, 5 just signed, 6 false and 7 true.
const char* const kValidityNames[] = {"kDSSigValUnknown",
                                      "kDSSigValUnknownTrouble",
                                      "kDSSigValUnknownBytesNotReady",
                                      "kDSSigValInvalidTrouble",
                                      "kDSSigValUnused",
                                      "kDSSigValJustSigned",
                                      "kDSSigValFalse",
                                      "kDSSigValTrue"};

// Anything outside 0 to 7 becomes 0, unknown, which also keeps the lookup in kValidityNames within
// bounds.
int32_t Validity(int32_t v) {
    return v >= 0 && v < 8 ? v : 0;
}

// The property texts of the modification states (the Status texts' table, property column).
const char* const kModPropText[] = {nullptr,
                                    "IDS_SigValModPropUnknown",
                                    "IDS_SigValModPropUnknownTrouble",
                                    "IDS_SigValModPropUnknownBytesNotReady",
                                    "IDS_SigValModPropInvalidTrouble",
                                    "IDS_SigValModPropDocTamper",
                                    "IDS_SigValModPropObjTamper",
                                    "IDS_SigValModPropSigNoChanges",
                                    "IDS_SigValModPropAuthSigNoChanges",
                                    "IDS_SigValModPropSigNoChanges",
                                    "IDS_SigValModPropAuthSigNoChanges",
                                    "IDS_SigValModPropSigRevChanges",
                                    "IDS_SigValModPropSigRevTrailingChanges",
                                    "IDS_SigValModPropSigMDPChanges",
                                    "IDS_SigValModPropSigNoChangesAuthUnknown",
                                    "IDS_SigValModPropSigNoChangesAuthUnknown",
                                    "IDS_SigValModPropSigOkModAuthUnknown",
                                    "IDS_SigValModPropSigOkModAuthUnknown",
                                    "IDS_SigValModPropAuthSigMDPChanges",
                                    "IDS_SigValModPropSigNoChanges",
                                    "IDS_SigValModPropSigNoChanges"};

CHxText ResourceText(const char* id) {
    uint32_t n = SigIds(id);
    // A name missing from the string table gives an empty text instead of loading resource 0.
    return n ? CHxText(static_cast<uint16_t>(n)) : CHxText();
}

} // namespace

const char* SigValidityName(int32_t state) {
    return kValidityNames[Validity(state)];
}

// Reading makes sure of the cabinet too, so a getter can be called on a SigInfo that has none and
// gets the default.
int32_t SigInfo::Int(const char* key, int32_t def) {
    cab.EnsureCab();
    return cab.GetInt(key, def);
}
bool SigInfo::Bool(const char* key, bool def) {
    cab.EnsureCab();
    return cab.GetBool(key, def);
}
void SigInfo::PutInt(const char* key, int32_t v) {
    cab.EnsureCab();
    cab.PutInt(key, v);
}
void SigInfo::PutBool(const char* key, bool v) {
    cab.EnsureCab();
    cab.PutBool(key, v);
}

int32_t SigInfo::Digest() {
    return Validity(Int("digest", 0));
}
int32_t SigInfo::Doc() {
    return Validity(Int("doc", 0));
}
int32_t SigInfo::Obj() {
    return Validity(Int("obj", 0));
}
int32_t SigInfo::Id() {
    int32_t v = Int("id", 1);
    // Identity states run from 0 to 4; a stray value falls back to 1, the same as when nothing is
    // stored.
    return v >= 0 && v < 5 ? v : 1;
}
int32_t SigInfo::TrustFlags() {
    cab.EnsureCab();
    return GetTrustFlagsProperty(cab);
}
bool SigInfo::Mod() {
    return Bool("mod", false);
}
int32_t SigInfo::DocModsInvalSig() {
    return Int("docModsInvalSig", 0);
}
bool SigInfo::Auth() {
    return Bool("auth", false);
}
bool SigInfo::Fdf() {
    return Bool("fdf", false);
}
bool SigInfo::Data() {
    return Bool("data", false);
}
int32_t SigInfo::Ds() {
    return Int("ds", 0);
}
int32_t SigInfo::ModState() {
    return Int("ORVQ:modState", 0);
}
int32_t SigInfo::SigIconState() {
    return Int("ORVQ:sigIconState", 1);
}
int32_t SigInfo::ModIconState() {
    return Int("ORVQ:modIconState", 0);
}
CHxText SigInfo::SignerName() {
    cab.EnsureCab();
    TarvText t = cab.GetTextRef("ORVQ:signerName");
    return t ? CHxText(t) : CHxText();
}
CHxText SigInfo::InvalidTroubleReason() {
    cab.EnsureCab();
    TarvText t = cab.GetTextRef("ORVQ:invalidTroubleReason");
    return t ? CHxText(t) : CHxText();
}

void SigInfo::SetDigest(int32_t v) {
    cab.EnsureCab();
    SetDigestProperty(cab, v);
}
void SigInfo::SetDoc(int32_t v) {
    PutInt("doc", v);
}
void SigInfo::SetObj(int32_t v) {
    PutInt("obj", v);
}
void SigInfo::SetId(int32_t v) {
    cab.EnsureCab();
    SetIdProperty(cab, v);
}
void SigInfo::SetTrustFlags(int32_t v) {
    cab.EnsureCab();
    SetTrustFlagsProperty(cab, v);
}
void SigInfo::SetMod(bool v) {
    PutBool("mod", v);
}
void SigInfo::SetDocModsInvalSig(int32_t v) {
    PutInt("docModsInvalSig", v);
}
void SigInfo::SetAuth(bool v) {
    PutBool("auth", v);
}
void SigInfo::SetAuthSig(int32_t v) {
    PutInt("authSig", v);
}
void SigInfo::SetFdf(bool v) {
    PutBool("fdf", v);
}
void SigInfo::SetData(bool v) {
    PutBool("data", v);
}
void SigInfo::SetSignerName(TarvText name) {
    cab.EnsureCab();
    cab.PutText("ORVQ:signerName", name);
}

// Resets to the state before validation. Emptying the cabinet also drops the flags and texts that
// are not set again below.
void SigInfo_SetUnbound(SigInfo& info) {
    info.cab.MakeEmpty(true);
    info.SetId(1);
    info.SetDigest(0);
    info.SetDoc(0);
    info.SetObj(0);
}

// Raises only unknown states to trouble; anything already established is kept.
void SigInfo_SetTrouble(SigInfo& info) {
    if (info.Digest() == 0) info.SetDigest(1);
    if (info.Doc() == 0) info.SetDoc(1);
    if (info.Obj() == 0) info.SetObj(1);
}

// The digest is overwritten whatever it was, while document and object states marked unused stay
// unused.
void SigInfo_SetBytesNotReady(SigInfo& info) {
    info.SetDigest(2);
    if (info.Doc() != 4) info.SetDoc(2);
    if (info.Obj() != 4) info.SetObj(2);
}

// Marks the states in use as invalid and records why. A resource id takes precedence over plain
// text; with neither, an old reason is removed so that it cannot be shown for a new failure.
void SigInfo_SetInvalidTrouble(SigInfo& info, uint32_t textId, const char* text) {
    if (info.Digest() != 4) info.SetDigest(3);
    if (info.Doc() != 4) info.SetDoc(3);
    if (info.Obj() != 4) info.SetObj(3);
    info.cab.EnsureCab();
    CHxText reason;
    if (textId) {
        reason = ResourceText("IDS_SigValInvalidTroubleLocalizedBracket");
        reason.ReplaceToken("%sT%", CHxText(static_cast<uint16_t>(textId)));
    } else if (text && *text) {
        reason = ResourceText("IDS_SigValInvalidTroubleNonLocalizedBracket");
        reason.ReplaceToken("%sT%", CHxText(text, TextEncoding::Viewer8Bit));
    } else {
        info.cab.RemoveKey("ORVQ:invalidTroubleReason");
        return;
    }
    info.cab.PutText("ORVQ:invalidTroubleReason", reason.Text());
}

// Starts from an empty cabinet with a known identity and all sixteen low trust bits set. The auth
// flag goes with the old contents, so a caller who needs it must set it afterwards.
void SigInfo_SetJustSigned(SigInfo& info) {
    info.cab.MakeEmpty(true);
    info.SetId(4);
    info.SetTrustFlags(0xFFFF);
    info.SetDigest(5);
    info.SetDoc(5);
    info.SetObj(5);
    info.SetMod(false);
    info.SetDocModsInvalSig(0);
}

// The kinds use the validity numbers. Kind 4 and unknown kinds leave info as it is.
void SigInfo_SetByErrorKind(SigInfo& info, int32_t kind, uint32_t textId, const char* text) {
    switch (kind) {
    case 0:
        SigInfo_SetUnbound(info);
        break;
    case 1:
        SigInfo_SetTrouble(info);
        break;
    case 2:
        SigInfo_SetBytesNotReady(info);
        break;
    case 3:
        SigInfo_SetInvalidTrouble(info, textId, text);
        break;
    case 5:
        SigInfo_SetJustSigned(info);
        break;
    default:
        break;
    }
}

// Records which handler did the validation. Without a handler the earlier names stay; a handler
// that lacks a callback gets an empty name stored.
void SigInfo_SetVerifyHandler(SigInfo& info, const TarvSecurityHandlerRec* handler) {
    if (!handler) return;
    info.cab.EnsureCab();
    auto atomOf = TarvCallbackProc<TarvHandlerAtomPropertyProc>(handler->getAtomProperty);
    TarvAtom name = handler->getAtomProperty
                        ? HX_HOST_CALL("SigInfo", atomOf(handler->engine, "RizOreHandlerName"))
                        : kTarvNullAtom;
    const char* s = name == kTarvNullAtom
                        ? nullptr
                        : HX_HOST_CALL("SigInfo", HostEntry<TarvCore::AtomGetStringProc>(
                                                      gCoreHFT, TarvCore::kAtomGetString)(name));
    info.cab.PutText("ORVQ:verifyHandlerName",
                     CHxText(s ? s : "", TextEncoding::Viewer8Bit).Text());
    const char* ui = nullptr;
    if (handler->getTextProperty) {
        auto textOf = TarvCallbackProc<TarvHandlerTextPropertyProc>(handler->getTextProperty);
        ui = HX_HOST_CALL("SigInfo", textOf(handler->engine, "uiName", 0));
    }
    // The display name is read as PDF text, while the atom name above is plain 8-bit text.
    info.cab.PutText("ORVQ:verifyHandlerUIName",
                     CHxText(ui ? ui : "", TextEncoding::PDFText).Text());
}

bool SigInfo_IsUnvalidated(SigInfo& info) {
    try {
        return info.cab.IsEmpty() || info.Digest() == 0;
    } catch (...) {
        // A state that cannot be read counts as not validated.
        return true;
    }
}

// Reduces the three states to one number from 1 to 18, or -1 for a state it has no row for. It
// also writes to info: the digest state is copied into the document and object states unless they
// are unused or false. With digest 3 and document 7, the document becomes 3 and the result is 4.
int32_t SigInfo_ModState(SigInfo& info) {
    int32_t d = info.Digest();
    if (info.Doc() != 4 && info.Doc() != 6) info.SetDoc(d);
    if (info.Obj() != 4 && info.Obj() != 6) info.SetObj(d);
    bool auth = info.Auth();
    // Maps states that settle the matter at once: 0 to 3 give 1 to 4, and just signed gives 7, or
    // 8 for a certification.
    auto early = [&](int32_t v) -> int32_t {
        switch (v) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 4;
        case 5:
            return auth ? 8 : 7;
        default:
            return -1;
        }
    };
    int32_t doc = info.Int("doc", 0);
    if (doc > 7) return 1;
    if (doc == 6) return 5;
    if (doc != 4 && doc != 7) return early(doc);
    // The objects are looked at only when the document state is unused or true, so a changed
    // document (5) takes precedence over a changed object (6).
    int32_t obj = info.Obj();
    if (obj == 6) return 6;
    if (obj != 4 && obj != 7) return early(obj);
    if (!info.Mod()) return auth ? 10 : 9;
    // Changes the host names forbidden are no permitted changes of a certification either,
    // whether or not its references caught them.
    int32_t kind = info.DocModsInvalSig();
    if (auth) return kind == 0 || kind == 1 ? 18 : 5;
    switch (kind) {
    case 0:
        return 11;
    case 1:
        return 9;
    default:
        return 5;
    }
}

namespace {

// The rows the signature icon and the modification icon share; -1 for the others.
int32_t SharedIconState(int32_t m, bool auth, bool warn) {
    // Callers treat -1 as a sign to use their own switch. A number outside 0 to 20 gets icon 1
    // here and never reaches those switches.
    switch (m) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 15:
        return auth ? 8 : 1;
    case 4:
    case 5:
    case 6:
        return auth ? 9 : 2;
    case 14:
        return auth ? 2 : 1;
    case 16:
        return auth ? 2 : (warn ? 4 : 3);
    case 17:
        return auth ? 8 : (warn ? 4 : 3);
    default:
        return m < 0 || m > 20 ? 1 : -1;
    }
}

} // namespace

// Picks the signature icon. Where the signature itself holds, the identity decides: with m = 10, a
// certification, identity 4 gives 12 if trust bit 2 is set and 10 if not.
int32_t SigInfo_SigIconState(int32_t m, int32_t id, int32_t trust, bool auth, bool warn) {
    if (int32_t shared = SharedIconState(m, auth, warn); shared >= 0) return shared;
    switch (m) {
    case 7:
        return 5;
    case 8:
        return 12;
    case 9:
    case 10:
        if (id == 2) return auth ? 9 : 2;
        if (id == 4) return auth ? ((trust & 2) ? 12 : 10) : 5;
        return auth ? 10 : 3;
    case 11:
    case 12:
        if (id == 2) return 2;
        // State 12 gets the warning icon whatever the preference; state 11 gets it only when
        // warnings are on.
        if (id == 1 || id == 3) return warn ? 4 : (m == 12 ? 4 : 3);
        if (id == 4) return warn || m == 12 ? 6 : 5;
        return 1;
    case 13:
    case 19:
        if (id == 2) return 2;
        if (id == 1 || id == 3) return 3;
        if (id == 4) return 6;
        return 1;
    case 18:
    case 20:
        if (id == 2) return 9;
        if (id == 1 || id == 3) return 10;
        if (id == 4) return (trust & 2) ? 12 : 10;
        return 8;
    default:
        return 1;
    }
}

// Judges changes alone, so it takes neither identity nor trust. State 11 gives 6 with warnings on
// and 5 without.
int32_t SigInfo_ModIconState(int32_t m, bool auth, bool warn) {
    if (int32_t shared = SharedIconState(m, auth, warn); shared >= 0) return shared;
    switch (m) {
    case 7:
    case 9:
        return 5;
    case 8:
    case 10:
    case 18:
    case 20:
        return 12;
    case 11:
        return warn ? 6 : 5;
    case 12:
        return 7;
    case 13:
    case 19:
        return 6;
    default:
        return 1;
    }
}

// Folds the icons into five groups, with the certification icons beside their ordinary
// counterparts: 3 and 10 both give 3, 5 and 12 both give 4.
int32_t SigInfo_DsOfIconState(int32_t s) {
    switch (s) {
    case 0:
        return 0;
    case 1:
    case 8:
        return 1;
    case 2:
    case 9:
        return 2;
    case 3:
    case 4:
    case 10:
    case 11:
        return 3;
    case 5:
    case 6:
    case 7:
    case 12:
    case 13:
        return 4;
    default:
        return 0;
    }
}

// The form template wording needs the auth flag as well and is tested first, so it wins over the
// data wording.
CHxText SigInfo_DataText(SigInfo& info) {
    if (info.formTemplate && info.Auth()) return ResourceText("IDS_FormTemplate");
    if (info.Data() || info.Fdf()) return ResourceText("IDS_Data");
    return ResourceText("IDS_Document");
}

void SigInfo_BuildStatusText(SigInfo& info) {
    try {
        // Comes first because it adjusts the stored states. For an intact, unchanged signature
        // with digest 7, no auth flag and identity 4, it gives 9; both icons are then 5 and "ds"
        // is 4.
        int32_t m = SigInfo_ModState(info);
        info.PutInt("ORVQ:modState", m);
        bool warn = SigPrefBool("RizOre:ShowWarningForChanges", true);
        bool auth = info.Auth();
        int32_t modIcon = SigInfo_ModIconState(m, auth, warn);
        int32_t s = SigInfo_SigIconState(m, info.Id(), info.TrustFlags(), auth, warn);
        info.PutInt("ds", SigInfo_DsOfIconState(s));
        info.PutInt("ORVQ:modIconState", modIcon);
        info.PutInt("ORVQ:sigIconState", s);
        // Guards the index into kModPropText. The numbers are stored by now, so a state without a
        // text, such as -1, still has its icons.
        if (m < 1 || m > 20) return;
        CHxText prop = ResourceText(kModPropText[m]);
        prop.ReplaceToken("%sDATA%", SigInfo_DataText(info));
        prop.ReplaceToken("%sSIGTYPE%", ResourceText(auth ? "IDS_Certification" : "IDS_Signature"));
        info.cab.PutText("ORVQ:modPropTextState", prop.Text());
    } catch (...) {
        // The failure is only logged; values stored before it remain in the cabinet.
        LogCaughtFailure("SigInfo", __LINE__, "writing the modification text");
    }
}

// A handler with its own callback decides alone, even when it names no layer. Otherwise layers 1
// and 3 are named from the stored "ds", and other combinations, as well as errors, give the null
// atom.
TarvAtom SigInfo_GetLayerName(SigInfo& info, const TarvSecurityHandlerRec* handler, int32_t layer) {
    try {
        if (handler && handler->getLayerName) {
            auto proc = TarvCallbackProc<TarvHandlerLayerNameProc>(handler->getLayerName);
            TarvCab cab = info.Cab();
            return HX_HOST_CALL("SigInfo", proc(cab, layer));
        }
        const char* name = nullptr;
        int32_t ds = info.Ds();
        if (layer == 1 && ds == 3) name = "DSAPValid";
        if (layer == 1 && ds == 4) name = "DSAPDoubleValid";
        if (layer == 3 && ds == 2) name = "DSAPInvalid";
        return name ? HX_HOST_CALL("SigInfo", HostAtom(name)) : kTarvNullAtom;
    } catch (...) {
        return kTarvNullAtom;
    }
}
