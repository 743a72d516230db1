// The layer's preferences: the random seed, paths, reasons, and the information kept per
// certificate and issuer.
#include "GlobalFiles.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "CaughtFailure.h"

#include "RizOre/Appearances/APIconFile.h"

#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "RizOre/Fields/SigSeedValues.h"

#include "CHxFile.h"
#include "CResContext.h"
#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "XmlFramework.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <TarvFileHFT.h>
#include <TarvUiAlert.h>

#include "CryptoSeed.h"

#include <sys/random.h>

#include <cstring>
#include <string>

using namespace rizore_global;

// Returns up to 50 bytes from getrandom followed by the four bytes of the stored seed, high byte
// first: 0x01020304 is appended as 01 02 03 04. A stored seed of 0 counts as none.
HxUtil::CMemBlob GetRandomSeed() {
    uint8_t bytes[50];
    ssize_t n = 0;
    while (n < static_cast<ssize_t>(sizeof bytes)) {
        ssize_t got = getrandom(bytes + n, sizeof bytes - static_cast<size_t>(n), 0);
        // A call interrupted by a signal is repeated; another error ends the loop with the bytes
        // gathered so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += got;
    }
    HxUtil::CMemBlob out(bytes, static_cast<uint32_t>(n > 0 ? n : 0));
    CRizOreGlobal* g = GetRizOreGlobal();
    uint32_t seed = g ? static_cast<uint32_t>(g->GetInt("RizOre:RandomSeed", 0)) : 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.Append(static_cast<unsigned char>(seed >> shift));
    if (seed == 0 && g) {
        uint32_t fresh = 0;
        for (uint32_t i = 0; i < 4; ++i)
            fresh = (fresh << 8) | (i < out.Size() ? out.Data()[i] : 0);
        // At least four bytes must have come from getrandom. With n = 2, the last two bytes of
        // fresh would be zeros from the appended seed.
        if (fresh != 0 && n >= 4) {
            g->PutInt("RizOre:RandomSeed", static_cast<int32_t>(fresh));
            g->Commit(true);
        }
    }
    std::memset(bytes, 0, sizeof bytes);
    return out;
}

void AddRandomSeedToCrypto() {
    HxUtil::CMemBlob seed = GetRandomSeed();
    if (seed.Size() == 0) return;
    MixIntoCryptoGenerator(seed.Data(), seed.Size());
    std::memset(seed.MakeUnique(), 0, seed.Size());
}

// The three document paths are looked up with the documents folder, other keys and a null key with
// the security folder. A path that comes out empty is replaced by the data folder, which is made
// if missing.
void GetPathPref(const CPrefsCab& prefs, const char* key, CHxPathName& out) {
    bool documents =
        key && (!std::strcmp(key, "RizOre:ExportPath") || !std::strcmp(key, "RizOre:ImportPath") ||
                !std::strcmp(key, "RizOre:EmbeddedFilePath"));
    prefs.GetPathName(key, out, 0,
                      documents ? TarvStandardFolder::kDocuments : TarvStandardFolder::kSecurity);
    if (out.IsEmpty()) out = DataFolder(true);
}

// The templates folder is a sibling of the security resources folder. When false is returned
// because IDTemplates is no folder, out has still been changed, so callers must go by the result.
bool GetIDTemplatesFolder(CHxPathName& out) {
    CHxPathName resources;
    if (resources.SetToStandardFolder(0, TarvStandardFolder::kSecurityResources, false) != 0)
        return false;
    out = resources.GetParent();
    out.AppendName("IDTemplates");
    try {
        return out.IsFolder();
    } catch (...) {
        return false;
    }
}

// Reads the lock-down preferences, not the user's own: "RizOre:Reasons" is looked up as
// "Security:RizOre:Reasons". A null key or a missing global object gives def.
bool GetSecurityPref(const char* key, bool def) {
    if (!key) return def;
    CRizOreGlobal* g = GetRizOreGlobal();
    if (!g) return def;
    std::string name = std::string("Security:") + key;
    return g->LockDown().GetBool(name.c_str(), def);
}

// The caller owns the returned cab. When no reasons are stored, the default texts are built from
// the string table and stored, so later calls find them.
TarvCab GetReasonsPref(CPrefsCab& prefs) {
    if (TarvCab stored = prefs.GetCab("RizOre:Reasons")) return stored;
    static const uint16_t kReasons[] = {1213, 1214, 1215, 1216, 1217, 1218,
                                        1219, 1220, 1221, 1222, 0};
    CHxCab list;
    int32_t next = 0;
    for (const uint16_t* id = kReasons; *id && next < 100; ++id) {
        CHxText text(*id);
        int32_t n = 0;
        // An empty string uses up no key, which keeps the keys consecutive: if 1214 is empty, 1215
        // gets key 1.
        if (!text.Text() || !text.GetBytesRef(&n, TextEncoding::Viewer8Bit) || n == 0) continue;
        list.PutText(next++, text.Text());
    }
    // Copied before list goes to PutCab, so the caller's cab does not depend on what becomes of
    // list there.
    CHxCab copy(list);
    prefs.PutCab("RizOre:Reasons", list);
    prefs.Commit(true);
    TarvCab out = copy.Handover();
    return out;
}

namespace {
// A list holding just "." stands for no reasons at all; GetReasons turns it into null when the
// user may not edit.
bool OnlyDot(const CHxCab& list) {
    if (list.NumKeys() != 1) return false;
    CHxText t = list.GetText(0);
    int32_t n = 0;
    const char* s = t.Text() ? t.GetBytesRef(&n, TextEncoding::Viewer8Bit) : nullptr;
    bool dot = s && n == 1 && s[0] == '.';
    return dot;
}
} // namespace

// Reasons in the field's seed value win over the preferences. The caller owns the result; both
// output pointers may be null, and they are filled in even when null is returned.
TarvCab GetReasons(CPrefsCab& prefs, bool fieldGiven, const CQelObj& field, uint16_t* editable,
                   bool* fromSeedValue) {
    if (fieldGiven && field.GetType() == 6) {
        SigSeedValues sv;
        ReadSigSeedValues(sv, field);
        if (sv.reasons.GetType() == 7) {
            CHxCab list;
            for (int32_t i = 0, n = sv.reasons.ArrayLength(); i < n; ++i) {
                TarvText t = sv.reasons.ArrayGet(i).GetText();
                // The key is the array index, so an element without text leaves a gap: with the
                // second of three missing, the keys are 0 and 2.
                if (t) list.PutTextAdopt(i, t);
            }
            if (fromSeedValue) *fromSeedValue = true;
            if (editable) *editable = sv.reasonsEditable;
            if (!sv.reasonsEditable && OnlyDot(list)) return nullptr;
            TarvCab out = list.Handover();
            return out;
        }
    }
    if (fromSeedValue) *fromSeedValue = false;
    CHxCab list = CHxCab::Adopt(GetReasonsPref(prefs));
    bool mayEdit = GetSecurityPref("RizOre:Reasons", true);
    if (editable) *editable = mayEdit ? 1 : 0;
    if (!mayEdit && OnlyDot(list)) return nullptr;
    TarvCab out = list.Handover();
    return out;
}

namespace {
// The key depends on the encoded bytes alone, so reading and writing must use the same encoding of
// the issuer name.
std::string IssuerKey(const HxUtil::IConstMem& issuerName) {
    return "RizOre:CertIssuerInfo:" + Sha1Hex(issuerName);
}
std::string CertKey(const HxUtil::IConstMem& certificate) {
    return "RizOre:ExtendedCertInfo:" + Sha1Hex(certificate);
}
} // namespace

namespace {
// Stores cab (given away) under key, writing the preferences back when asked.
void StoreInfo(const std::string& key, TarvCab cab, bool commit) {
    CRizOreGlobal* g = GetRizOreGlobal();
    if (!g) {
        // The cab was given away, so it is adopted by a temporary that frees it.
        CHxCab::Adopt(cab);
        return;
    }
    g->PutCab(key.c_str(), cab);
    if (commit) g->Commit(true);
}
} // namespace

// Written back at once, unlike SetExtendedCertInfo, whose change waits for a later Commit, at the
// latest the one in Shutdown.
void SetCertIssuerInfo(const HxUtil::IConstMem& issuerName, TarvCab cab) {
    StoreInfo(IssuerKey(issuerName), cab, true);
}

TarvCab GetCertIssuerInfo(const HxUtil::IConstMem& issuerName) {
    CRizOreGlobal* g = GetRizOreGlobal();
    if (!g) return nullptr;
    if (!g->idCardDefaultMade_) {
        // Set before the attempt, so a failure is not tried again on each lookup.
        g->idCardDefaultMade_ = true;
        try {
            HxCrypt::CCert root(BuiltInRoot(0));
            HxUtil::CMemBlob issuer = HxCrypt::EncodeToBlob(root.getIssuer());
            std::string key = IssuerKey(issuer);
            CHxCab stored = CHxCab::Adopt(g->GetCab(key.c_str()));
            CHxPathName folder;
            // The default card goes in only where the built-in root's issuer has no entry or an
            // empty one; stored information is not overwritten.
            if ((stored.IsEmpty() || stored.NumKeys() == 0) && GetIDTemplatesFolder(folder)) {
                CHxPathName card = Child(folder, "OrvaneID.pdf");
                if (Exists(card)) {
                    CHxCab info;
                    info.PutPathNameAdopt("IdCard", card);
                    SetCertIssuerInfo(issuer, info.Handover());
                }
            }
        } catch (...) {
            LogCaughtFailure("CRizOreGlobalPrefs", __LINE__, "reading an ID card entry");
        }
    }
    return g->GetCab(IssuerKey(issuerName).c_str());
}

void SetExtendedCertInfo(const HxUtil::IConstMem& certificate, TarvCab cab) {
    StoreInfo(CertKey(certificate), cab, false);
}

TarvCab GetExtendedCertInfo(const HxUtil::IConstMem& certificate) {
    CRizOreGlobal* g = GetRizOreGlobal();
    return g ? g->GetCab(CertKey(certificate).c_str()) : nullptr;
}
