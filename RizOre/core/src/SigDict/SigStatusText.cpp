// The status texts of a signature, composed from its signature information and three tables
// of string names, unless the handler supplies them.
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"

#include "HostFrame.h"

namespace {

struct ModRow {
    const char* line1;
    const char* line2;
    const char* tooltip;
    const char* property;
    const char* propertiesHint;
    const char* validationHint;
};

const char* const kPClk = "IDS_SigValModPClkSigRevChanges";
const char* const kVClk = "IDS_SigValModVClkSigRevChanges";

const ModRow kModRows[21] = {
    {},
    {"IDS_SigValModDSAVUnknown", nullptr, "IDS_SigValModDSAVUnknown", "IDS_SigValModPropUnknown",
     nullptr, nullptr},
    {"IDS_SigValModDSAVUnknownTrouble", nullptr, "IDS_SigValModDSTooltipUnknownTrouble",
     "IDS_SigValModPropUnknownTrouble", nullptr, nullptr},
    {"IDS_SigValModDSAVUnknownBytesNotReady", nullptr, "IDS_SigValModDSTooltipUnknownBytesNotReady",
     "IDS_SigValModPropUnknownBytesNotReady", nullptr, nullptr},
    {"IDS_SigValModDSAVInvalidTrouble", nullptr, "IDS_SigValModDSTooltipInvalidTrouble",
     "IDS_SigValModPropInvalidTrouble", nullptr, nullptr},
    {"IDS_SigValModDSAVDocTamper", nullptr, "IDS_SigValModDSTooltipDocTamper",
     "IDS_SigValModPropDocTamper", nullptr, nullptr},
    {"IDS_SigValModDSAVObjTamper", nullptr, "IDS_SigValModDSTooltipDocTamper",
     "IDS_SigValModPropObjTamper", nullptr, nullptr},
    {"IDS_SigValModDSAVJustSigned", nullptr, nullptr, "IDS_SigValModPropSigNoChanges", nullptr,
     nullptr},
    {"IDS_SigValModDSAVAuthJustSigned", nullptr, nullptr, "IDS_SigValModPropAuthSigNoChanges",
     nullptr, nullptr},
    {"IDS_SigValModDSAVSigNoChanges", nullptr, nullptr, "IDS_SigValModPropSigNoChanges", nullptr,
     nullptr},
    {"IDS_SigValModDSAVAuthSigNoChanges", nullptr, nullptr, "IDS_SigValModPropAuthSigNoChanges",
     nullptr, nullptr},
    {"IDS_SigValModDSAV1SigRevChanges", "IDS_SigValModDSAV2SigRevChanges", nullptr,
     "IDS_SigValModPropSigRevChanges", kPClk, kVClk},
    {"IDS_SigValModDSAV1SigRevChanges", "IDS_SigValModDSAV2SigRevTrailingChanges", nullptr,
     "IDS_SigValModPropSigRevTrailingChanges", kPClk, kVClk},
    {"IDS_SigValModDSAVSigOkMod", nullptr, nullptr, "IDS_SigValModPropSigMDPChanges", kPClk, kVClk},
    {"IDS_SigValModDSAVSigNoChanges", "IDS_SigValModDSAV2SigOkModAuthUnknown", nullptr,
     "IDS_SigValModPropSigNoChangesAuthUnknown", "IDS_SigValModPropSigNoChanges",
     "IDS_SigValModPropSigNoChanges"},
    {"IDS_SigValModDSAVSigNoChanges", "IDS_SigValModDSAV2SigOkModAuthUnknown", nullptr,
     "IDS_SigValModPropSigNoChangesAuthUnknown", "IDS_SigValModPropSigNoChanges",
     "IDS_SigValModPropSigNoChanges"},
    {"IDS_SigValModDSAV1SigOkModAuthUnknown", "IDS_SigValModDSAV2SigOkModAuthUnknown", nullptr,
     "IDS_SigValModPropSigOkModAuthUnknown", kPClk, kVClk},
    {"IDS_SigValModDSAV1SigOkModAuthUnknown", "IDS_SigValModDSAV2SigOkModAuthUnknown", nullptr,
     "IDS_SigValModPropSigOkModAuthUnknown", kPClk, kVClk},
    {"IDS_SigValModDSAVSigOkMod", nullptr, nullptr, "IDS_SigValModPropAuthSigMDPChanges", kPClk,
     kVClk},
    {"IDS_SigValModDSAVSigNoChanges", nullptr, nullptr, "IDS_SigValModPropSigNoChanges", nullptr,
     nullptr},
    {"IDS_SigValModDSAVAuthSigNoChanges", nullptr, nullptr, "IDS_SigValModPropSigNoChanges",
     nullptr, nullptr},
};

struct IconRow {
    const char* top;
    const char* detail;
    const char* tooltip;
    bool needsPiece;
    const char* secondTop;
    const char* title;
};

#define ICON(t, d, tt, f, st, ti)                                                                  \
    {                                                                                              \
        "IDS_SigValIconDSAVTop" t, "IDS_SigValIconDSAVDetail" d, "IDS_SigValIconDSTooltip" tt, f,  \
            "IDS_SigValIconDSAVTop" st, "IDS_SigValIconPropTitle" ti                               \
    }
const IconRow kIconRows[14] = {
    ICON("Blank", "Blank", "Blank", false, "Blank", "Blank"),
    ICON("Unknown", "Unknown", "Unknown", true, "Unknown", "Unknown"),
    ICON("Invalid", "Invalid", "Invalid", true, "Invalid", "Invalid"),
    ICON("Unknown", "Unknown", "IdUnknown", false, "Unknown", "Unknown"),
    ICON("Unknown", "Unknown", "IdUnknownMod", false, "Unknown", "Unknown"),
    ICON("Valid", "Valid", "Valid", false, "Valid", "Valid"),
    ICON("Valid", "Valid", "ValidMod", false, "Valid", "Valid"),
    ICON("Valid", "Valid", "ValidMod", false, "Valid", "Valid"),
    ICON("AuthUnknown", "AuthUnknown", "Unknown", true, "AuthUnknown", "AuthUnknown"),
    ICON("AuthInvalid", "AuthInvalid", "AuthInvalid", true, "AuthInvalid", "AuthInvalid"),
    ICON("AuthIdUnknown", "AuthUnknown", "AuthIdUnknown", false, "AuthUnknown", "AuthUnknown"),
    ICON("AuthIdUnknown", "AuthUnknown", "AuthIdUnknown", false, "AuthUnknown", "AuthUnknown"),
    ICON("AuthValid", "AuthValid", "AuthValid", false, "AuthValid", "AuthValid"),
    ICON("AuthValid", "AuthValid", "AuthValid", false, "Valid", "AuthValid"),
};
#undef ICON

struct IdRow {
    const char* text;
    const char* tooltip;
};
const IdRow kIdRows[5] = {
    {nullptr, nullptr},
    {"IDS_SigValIdDSAVDefaultUnknown", "IDS_SigValIdDSTTDefaultUnknown"},
    {"IDS_SigValIdDSAVDefaultInvalid", "IDS_SigValIdDSTTDefaultInvalid"},
    {"IDS_SigValIdDSAVDefaultValid", "IDS_SigValIdDSTTDefaultValid"},
    {"IDS_SigValIdDSAVDefaultDoubleValid", "IDS_SigValIdDSTTDefaultDoubleValid"},
};

const int32_t kHandlerTextNumber[9] = {1, 2, 0, 3, 4, 0, 5, 6, 7};

CHxText Res(const char* id) {
    uint32_t n = id ? SigIds(id) : 0;
    return n ? CHxText(static_cast<uint16_t>(n)) : CHxText();
}

bool Empty(const CHxText& t) {
    return !t.Text() || t.IsEmpty();
}

// Appends a piece: nothing when it is empty; else a carriage return first (newline), then
// the bullet (bullet), then the piece.
bool EndsWithBlank(const CHxText& t) {
    int32_t n = 0;
    const char* bytes = t.Text() ? t.GetBytesRef(&n, TextEncoding::Viewer8Bit) : nullptr;
    return bytes && n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == '\r' || bytes[n - 1] == '\n');
}

void AppendPiece(CHxText& out, const CHxText& piece, bool newline, bool bullet) {
    if (Empty(piece)) return;
    out.EnsureText();
    if (newline) out.Append("\r");
    // A piece run on after a sentence is a sentence of its own: a blank keeps them apart.
    else if (!bullet && !Empty(out) && !EndsWithBlank(out)) out.Append(" ");
    if (bullet) out.Append(Res("IDS_SigValPropBullet").Text());
    out.Append(piece.Text());
}

// The handler's own text (registration word 22), or none.
CHxText HandlerText(SigInfo& info, const TarvSecurityHandlerRec* handler, int32_t number,
                    int32_t line) {
    if (!handler || !handler->getIDTexts || number == 0)
        return CHxText(static_cast<TarvText>(nullptr));
    auto proc = TarvCallbackProc<TarvHandlerStatusTextProc>(handler->getIDTexts);
    TarvCab cab = info.Cab();
    TarvText t = HX_HOST_CALL("SigInfo", proc(cab, number, line));
    if (!t) return CHxText(static_cast<TarvText>(nullptr));
    CHxText owned = CHxText::Adopt(t);
    CHxText copy(owned);
    return copy;
}

CHxText PropertyText(int32_t m, bool auth) {
    CHxText t = Res(kModRows[m].property);
    if (!Empty(t)) t.ReplaceToken("%sSIGTYPE%", Res(auth ? "IDS_Certification" : "IDS_Signature"));
    return t;
}

} // namespace

CHxText SigInfo_ReasonText(SigInfo& info, uint32_t textId, bool withReason) {
    CHxText t = textId ? CHxText(static_cast<uint16_t>(textId)) : CHxText();
    if (Empty(t)) return t;
    t.ReplaceToken("%sR%", withReason ? info.InvalidTroubleReason() : CHxText());
    return t;
}

CHxText SigInfo_GetIdentityText(SigInfo& info, const TarvSecurityHandlerRec* handler,
                                int32_t kind) {
    CHxText own = HandlerText(info, handler, kind, 0);
    if (!Empty(own)) return own;
    const IdRow& row = kIdRows[info.Id()];
    if (!row.text) return CHxText();
    if (kind == 10) return Res(row.tooltip);
    if (kind == 8) {
        CHxText s = Res("IDS_Sentence");
        s.ReplaceToken("%sTEXT%", Res(row.text));
        return s;
    }
    return Res(row.text);
}

CHxText SigInfo_GetStatusText(SigInfo& info, const TarvSecurityHandlerRec* handler, int32_t kind,
                              int32_t line) {
    if (kind < 0 || kind > 8) return CHxText(static_cast<TarvText>(nullptr));
    try {
        int32_t id = info.Id();
        bool auth = info.Auth();
        if (info.ModState() == 0) SigInfo_BuildStatusText(info); // the derived states are used
        int32_t m = info.ModState();
        int32_t s = info.SigIconState();
        if (m < 0 || m > 20) m = 0;
        if (s < 0 || s > 13) s = 1;
        bool untrusted = (s == 3 || s == 4 || s == 10 || s == 11) && id == 4;
        // An empty text of the handler is no text of its own: the tables compose it.
        if (int32_t number = kHandlerTextNumber[kind]) {
            CHxText own = HandlerText(info, handler, number, line);
            if (!Empty(own)) return own;
        }
        const ModRow& mod = kModRows[m];
        const IconRow& icon = kIconRows[s];
        CHxText out;
        switch (kind) {
        case 0:
            out = Res(icon.top);
            break;
        case 1:
            out = Res(icon.detail);
            break;
        case 5:
            out = Res(icon.title);
            break;
        case 8:
            if (line == 0) out = Res(icon.secondTop);
            break;
        case 2: {
            std::vector<CHxText> lines;
            if (mod.line1) lines.push_back(SigInfo_ReasonText(info, SigIds(mod.line1), m == 4));
            if (mod.line2) lines.push_back(Res(mod.line2));
            if (untrusted)
                lines.push_back(Res(auth ? "IDS_SigValIdDSAVUntrustedAuthSig"
                                         : "IDS_SigValIdDSAVUntrustedSig"));
            else
                lines.push_back(SigInfo_GetIdentityText(info, handler, 9));
            if (line >= 0 && static_cast<size_t>(line) < lines.size()) out = lines[line];
            break;
        }
        case 3:
            out = Res(icon.tooltip);
            if (icon.needsPiece) {
                CHxText piece = mod.tooltip ? Res(mod.tooltip)
                                : untrusted ? Res("IDS_SigValIdDSTTUntrusted")
                                            : SigInfo_GetIdentityText(info, handler, 10);
                out.ReplaceToken("%sMOD%", piece);
            }
            break;
        case 4:
            out = Res(icon.title);
            AppendPiece(out, PropertyText(m, auth), false, false);
            AppendPiece(out, SigInfo_GetIdentityText(info, handler, 8), false, false);
            break;
        case 6:
            out = Res(icon.title);
            AppendPiece(out, PropertyText(m, auth), true, true);
            if (untrusted)
                AppendPiece(
                    out,
                    Res(auth ? "IDS_SigValIdPropUntrustedAuthSig" : "IDS_SigValIdPropUntrustedSig"),
                    true, true);
            else
                AppendPiece(out, SigInfo_GetIdentityText(info, handler, 8), true, true);
            AppendPiece(out, Res(mod.validationHint), true, true);
            break;
        case 7:
            out = Res(icon.title);
            AppendPiece(out, PropertyText(m, auth), true, true);
            AppendPiece(out, Res(mod.propertiesHint), false, false);
            if (untrusted) {
                AppendPiece(
                    out,
                    Res(auth ? "IDS_SigValIdPropUntrustedAuthSig" : "IDS_SigValIdPropUntrustedSig"),
                    true, true);
                AppendPiece(out, Res("IDS_SigValIDPropUntrustedSigClick"), false, false);
            } else {
                AppendPiece(out, SigInfo_GetIdentityText(info, handler, 8), true, true);
            }
            break;
        default:
            break;
        }
        out.EnsureText();
        out.ReplaceToken("%sDATA%", SigInfo_DataText(info));
        // A detail line may name the kind of signature too ("The %sSIGTYPE% could not be ...").
        out.ReplaceToken("%sSIGTYPE%", Res(auth ? "IDS_Certification" : "IDS_Signature"));
        CHxText name = info.SignerName();
        out.ReplaceToken("%sNAME%", Empty(name) ? Res("IDS_UNKNOWN") : name);
        return out;
    } catch (...) {
        return CHxText(static_cast<TarvText>(nullptr));
    }
}

CHxText SigInfo_GetDetailText(SigInfo& info, const TarvSecurityHandlerRec* handler) {
    CHxText out;
    out.EnsureText();
    for (int32_t n = 0; n < 10; ++n) {
        CHxText line = SigInfo_GetStatusText(info, handler, 2, n);
        if (Empty(line)) break;
        if (n > 0) out.Append(" ");
        out.Append(line.Text());
    }
    return out;
}
