// The signature field: seed values enforced before signing, the new /V with its locks, and the
// checks before validation.
#include "RizOre/Fields/CSigField.h"

#include "RizOre/Appearances/APSign.h"
#include "RizOre/SigDict/SigningWorkflow.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/Fields/SigSeedValues.h"
#include "CaughtFailure.h"
#include "RizOre/Appearances/APSign.h"
#include "RizOre/SigDict/SigningWorkflow.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/Fields/SigSeedValues.h"
#include "SigText.h"
#include "SigUtil.h"

#include "CPDDoc.h"
#include "SafeFormat.h"

#include <TarvCoreToolHFT.h>
#include <TarvTelvorCallbacks.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace sig;

namespace {

const char* const kSource = "CSigField";

// Bits of /Ff in the seed value. A set bit turns the matching entry into a requirement that raises
// an error when unmet; with a clear bit it is only a preference.
constexpr int32_t kFfSubFilter = 2;
constexpr int32_t kFfV = 4;
constexpr int32_t kFfDigestMethod = 0x40;

// "IDS_ErrFeatureNotSupported(<handler> : <name> <name> ... )".
[[noreturn]] void SeedNotSupported(const ErrorDocument& doc, const SigHandler& h,
                                   const std::vector<std::string>& names) {
    CHxText text(static_cast<uint16_t>(SigIds("IDS_ErrFeatureNotSupported")));
    text.EnsureText();
    text.Append("(");
    text.Append(
        CHxText(AtomString(h.Atom("RizOreHandlerName")).c_str(), TextEncoding::Viewer8Bit).Text());
    text.Append(" : ");
    for (const std::string& n : names) {
        text.Append(CHxText(n.c_str(), TextEncoding::Viewer8Bit).Text());
        text.Append(" ");
    }
    text.Append(")");
    ThrowSigText(doc, text, kSource, __LINE__);
}

// "IDS_ErrSeedValueMismatch" with "%sSV%" replaced by the text of the part's message.
[[noreturn]] void SeedMismatch(const ErrorDocument& doc, const char* partId) {
    std::string message = ResourceUtf8("IDS_ErrSeedValueMismatch");
    std::string part = ResourceUtf8(partId);
    // The placeholder is five characters long, hence the 5 in replace. A message without it is
    // shown unchanged.
    size_t at = message.find("%sSV%");
    if (at != std::string::npos) message.replace(at, 5, part);
    ThrowSigText(doc, TextOfUtf8(message), kSource, __LINE__);
}

// Expects an array, which callers have checked; elements that are not names are left out of the
// message.
std::vector<std::string> NamesOf(const CQelObj& array) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < array.ArrayLength(); ++i) {
        CQelObj e = array.ArrayGet(i);
        if (IsType(e, kName)) names.push_back(AtomString(e.GetName()));
    }
    return names;
}

// A document certified with no changes allowed (DocMDP level 1) takes no further signature:
// refused before the handler is asked for a signer, with the level's text ("No changes
// allowed: (document permissions)").
void RefuseCertifiedWithoutChanges(const ErrorDocument& doc, TarvPDDoc document) {
    CQelObj cert(HX_HOST_CALL(kSource, Telvor<TarvTelvor::CertificationFieldProc>(
                                           TarvTelvor::kCertificationField)(document)));
    // A certification field without a dictionary in /V holds no signature yet, so nothing is
    // refused.
    if (!IsType(cert, kDict) || !IsType(cert.DictGet(A("V")), kDict)) return;
    int32_t level = HX_HOST_CALL(
        kSource, Telvor<TarvTelvor::DocMDPLevelProc>(TarvTelvor::kDocMDPLevel)(document));
    if (level == 1)
        ThrowSigGeneral(doc, "IDS_MDP_ALLOWNONE",
                        TextOfUtf8(ResourceUtf8("IDS_ErrMDPInParens")), kSource, __LINE__);
}

} // namespace

CSigField::CSigField() {
    signOptions.EnsureCab();
}

// An exception must not leave a destructor, so a failure in Reset is only logged.
CSigField::~CSigField() {
    try {
        Reset(true);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "resetting the field");
    }
}

ErrorDocument CSigField::Doc() const {
    return ErrorDocument::FromPDDoc(document);
}

// Makes the object ready for another operation. Passing false keeps field and widget attached. P
// of -1 means that no permission has been chosen, and ApplyLocks treats it like 0.
void CSigField::Reset(bool releaseObjects) {
    CSigDict::Reset(true);
    if (releaseObjects) {
        field = CQelObj();
        widget = CQelObj();
    }
    ClearRevisionInfo();
    callerObject = TarvQelObj{};
    signOptions.EnsureCab();
    preparationResult = 0;
    certify = false;
    P = -1;
}

void CSigField::ClearRevisionInfo() {
    for (int32_t& w : revisionInfo)
        w = 0;
}

// A document set beforehand is kept; only an empty one is derived from the field. If /V is not a
// dictionary, as in an unsigned field, sigDict stays as it was.
void CSigField::Attach(const CQelObj& f, const CQelObj& w) {
    field = f;
    widget = w;
    qelDoc = CQelDoc(f.GetDoc());
    if (!document) document = qelDoc.GetPDDoc();
    CQelObj v = Get(field, "V");
    if (IsType(v, kDict)) sigDict = v;
}

// Reads the dictionary of a field that is already signed and raises when /V holds none. With
// checkRange the revision numbers are filled in too, but a bad range is not raised here;
// LoadForValidation does that.
void CSigField::LoadSigDict(bool checkRange) {
    CQelObj v = Get(field, "V");
    if (!IsType(v, kDict))
        ThrowSigGeneral(Doc(), "IDS_ErrSigInvalidData", nullptr, kSource, __LINE__);
    sigDict = v;
    qelDoc = CQelDoc(CPDDoc(document).GetQelDoc());
    Load();
    if (checkRange) CheckRevisionRange(false);
}

// Follows CreateSigDict, which put the dictionary into /V. Failures are raised, so the result is 1
// whenever the call returns.
int32_t CSigField::SignDigest(const TarvSecurityHandlerRec* handler, void* engine,
                              PlaceholderRecord* record) {
    // The dictionary still holds its placeholders: it is not read again, only checked to be
    // the field's /V that was written.
    CQelObj v = Get(field, "V");
    if (!IsType(v, kDict) || !v.IsEqual(sigDict))
        ThrowSigGeneral(Doc(), "IDS_ErrSigInvalidData", nullptr, kSource, __LINE__);
    qelDoc = CQelDoc(CPDDoc(document).GetQelDoc());
    SignAndFill(handler, engine, record);
    FinishReferences();
    return 1;
}

bool CSigField::IsCertificationSignature() const {
    CQelObj cert(HX_HOST_CALL(kSource, Telvor<TarvTelvor::CertificationFieldProc>(
                                           TarvTelvor::kCertificationField)(document)));
    if (!IsType(cert, kDict)) return false;
    CQelObj v = cert.DictGet(A("V"));
    // sigDict must be set before this is asked. The null test keeps a field without a signature
    // from matching a certification field whose /V is missing too.
    return !sigDict.IsNull() && v.IsEqual(sigDict);
}

// Settles signature format and digest from the field's seed value before the handler is called. In
// each list the first entry that the handler supports wins. If none fits, a required entry raises
// an error and an optional one leaves the choice at 0.
void CSigField::ApplySeedValueOptions(const TarvSecurityHandlerRec* handler) {
    CQelObj sv = Get(field, "SV");
    if (!IsType(field, kDict) || !IsType(sv, kDict)) return;
    SigHandler h(handler);
    CQelObj ffObj = sv.DictGet(A("Ff"));
    const int32_t ff = IsType(ffObj, kInt) ? ffObj.GetInt() : 0;

    // An integer /V counts as a real: a field asking for version 4 is refused either way.
    CQelObj v = sv.DictGet(A("V"));
    if (IsType(v, kFixed) || IsType(v, kInt)) {
        double version = IsType(v, kInt) ? v.GetInt() : v.GetFixed() / 65536.0;
        // Version 4 raises only when /Ff has the V bit: /V 4 with /Ff 4 is refused, while /V 4
        // with /Ff 2, or /V 3 with either, passes.
        if (version > 3.0 && (ff & kFfV)) {
            CHxText text(static_cast<uint16_t>(SigIds("IDS_ErrSeedValueVersion")));
            text.EnsureText();
            char number[64];
            SafeSnprintf(number, sizeof number, "(%f)", version);
            text.Append(number);
            ThrowSigText(Doc(), text, kSource, __LINE__);
        }
    }

    CQelObj formats = sv.DictGet(A("SubFilter"));
    if (IsType(formats, kArray)) {
        // An earlier choice is dropped even if no entry fits. Kinds 1 and 3 also fix the digest to
        // SHA-1; kind 2 leaves it to the digest step below. If the list gives kinds 3 and then 2
        // and the handler has signPKCS7, kind 3 is taken.
        subFilterKind = 0;
        for (int32_t i = 0; i < formats.ArrayLength() && subFilterKind == 0; ++i) {
            CQelObj e = formats.ArrayGet(i);
            if (!IsType(e, kName)) continue;
            int32_t kind = SubFilterKindFromAtom(e.GetName());
            if (kind == 1 && h.Bool("signPKCS1")) {
                subFilterKind = 1;
                digestMethod = kTarvDigestSHA1;
            } else if (kind == 2 && h.Bool("signPKCS7")) {
                subFilterKind = 2;
            } else if (kind == 3 && h.Bool("signPKCS7")) {
                subFilterKind = 3;
                digestMethod = kTarvDigestSHA1;
            }
        }
        if (subFilterKind == 0 && (ff & kFfSubFilter)) SeedNotSupported(Doc(), h, NamesOf(formats));
    }

    CQelObj digests = sv.DictGet(A("DigestMethod"));
    if (IsType(digests, kArray)) {
        // Must follow the format step, because a /DigestMethod array overrides the digest set
        // there.
        digestMethod = 0;
        // Indexed by digest method number: method 4 asks the handler for hashSHA384. Methods 1 and
        // 2 are accepted without asking, and the first three entries are never read.
        const char* need[] = {nullptr,      nullptr,      nullptr,        "hashSHA256",
                              "hashSHA384", "hashSHA512", "hashRIPEMD160"};
        for (int32_t i = 0; i < digests.ArrayLength() && digestMethod == 0; ++i) {
            CQelObj e = digests.ArrayGet(i);
            if (!IsType(e, kName)) continue;
            int32_t m = DigestMethodFromAtom(e.GetName());
            if (m == 1 || m == 2 || (m >= 3 && m <= 6 && h.Bool(need[m]))) digestMethod = m;
        }
        if (digestMethod == 0 && (ff & kFfDigestMethod))
            SeedNotSupported(Doc(), h, NamesOf(digests));
    }
}

void CSigField::SetSignOptions(const CHxCab& scriptCab) {
    // Emptying first keeps options of an earlier signing out of this one. Of the script's cabinet
    // only "appearance" is taken over, under the key "text".
    signOptions.MakeEmpty(true);
    if (!scriptCab.IsEmpty() && scriptCab.HasKey("appearance")) {
        CHxText t(scriptCab.GetTextRef("appearance"));
        signOptions.PutText("text", t.Text());
    }
    preparationResult = 0;
}

// Does the work that precedes writing the dictionary: refusals and seed values first, then the
// handler's own preparation, then a check of what was chosen. It leaves certify and P behind for
// ApplyLocks, so it has to succeed before CreateSigDict is called.
bool CSigField::PrepareSign(const TarvSecurityHandlerRec* handler, void* engine,
                            int32_t documentKind, const CHxCab& scriptCab, TarvQelObj caller,
                            const SigFieldSignParams& params) {
    RefuseCertifiedWithoutChanges(Doc(), document);
    callerObject = caller;
    SetSignOptions(scriptCab);
    ApplySeedValueOptions(handler);
    // A named appearance is looked up now, so that a missing one fails before the handler starts.
    // Handlers with signCustomAP skip the lookup.
    if (!SigHandler(handler).Bool("signCustomAP") && modeWord == 0 && signOptions.HasKey("text")) {
        try {
            SigLayerAppearanceFileRef file;
            ResolveAppearanceIndex(signOptions, *file);
        } catch (const general_error&) {
            ThrowSigGeneral(Doc(), "IDS_ErrAPNotFound", nullptr, kSource, __LINE__);
        }
    }
    certify = params.certify;
    SignTargetRecord target{sizeof(SignTargetRecord), 1, document, qelDoc.Doc(), field.Value()};
    SignFieldRecord record{field.Value(), field.Value(), static_cast<uint16_t>(certify ? 1 : 0),
                           {}, params.permission};
    SigningAppearanceRecord appearance{signOptions.Cab(), WidgetIsVisible()};
    // Points at a local record, so it has to be cleared on the normal path and on the throwing one
    // alike; left set, it would dangle once this method returns.
    signingAppearance = &appearance;
    bool ok = false;
    try {
        // The document kind the caller worked out goes to the handler with the request.
        ok = BeginSign(handler, engine, 1, &target, static_cast<uint32_t>(documentKind),
                       &preparationResult, scriptCab, &record);
    } catch (...) {
        signingAppearance = nullptr;
        // After a failure the record is not consulted; P falls back to the permission the caller
        // asked for.
        P = params.permission;
        throw;
    }
    signingAppearance = nullptr;
    // The signing dialogs may have chosen the lock or the certification's permission.
    P = record.certLevel;
    // The reason and the permission are known only after BeginSign, so they cannot be compared
    // with the seed value any earlier.
    if (ok) CheckSeedValueChoices();
    return ok;
}

// Compares the edges of /Rect in 16.16 units, scaling integers up, so that the integer 10 and the
// real 10.0 (655360) count as equal. A missing or malformed rectangle, or one with no width or
// height, is invisible.
bool CSigField::WidgetIsVisible() const {
    CQelObj rect = Get(widget, "Rect");
    if (!IsType(rect, kArray) || rect.ArrayLength() != 4) return false;
    auto at = [&](int32_t i) {
        CQelObj v = rect.ArrayGet(i);
        return IsType(v, kInt) ? v.GetInt() * 65536 : IsType(v, kFixed) ? v.GetFixed() : 0;
    };
    return at(0) != at(2) && at(1) != at(3);
}

void CSigField::CheckSeedValueChoices() {
    SigSeedValues seed;
    ReadSigSeedValues(seed, field);
    // Only a list that is not editable binds the signer; otherwise the reasons are mere
    // suggestions.
    if (!seed.reasons.IsNull() && !seed.reasonsEditable) {
        std::string chosen;
        if (properties.HasKey("Reason")) chosen = Utf8Of(CHxText(properties.GetTextRef("Reason")));
        bool found = false;
        int32_t n = seed.reasons.ArrayLength();
        for (int32_t i = 0; i < n && !found; ++i) {
            CQelObj e = seed.reasons.ArrayGet(i);
            if (!IsType(e, kString)) continue;
            int32_t len = 0;
            const char* bytes = e.GetStringRef(&len);
            // Both sides are compared as UTF-8, so the encoding used for the string in the
            // document makes no difference. The match must be exact, including case and spaces.
            found = Utf8Of(CHxText(bytes ? bytes : "", bytes ? len : 0, TextEncoding::PDFText)) ==
                    chosen;
        }
        // An empty list allows no reason at all: the check passes only if none was given.
        if (n == 0) found = chosen.empty();
        if (!found) SeedMismatch(Doc(), "IDS_ErrReasonInParens");
    }
    CQelObj mdp = Get(Get(field, "SV"), "MDP");
    if (IsType(mdp, kDict)) {
        CQelObj p = mdp.DictGet(A("P"));
        // The permission must equal the seed's /P exactly: a seed of 2 refuses 3 and also the
        // stricter 1.
        if (IsType(p, kInt) && p.GetInt() != P) SeedMismatch(Doc(), "IDS_ErrMDPInParens");
    }
}

// Builds a new signature dictionary and makes it the field's /V. It is filled by WriteForSigning
// before it replaces an old value, so an exception there leaves the field's /V alone. SignDigest
// later expects to find this same dictionary.
void CSigField::CreateSigDict(const TarvSecurityHandlerRec* handler, void* engine,
                              PlaceholderRecord* record) {
    qelDoc = CQelDoc(CPDDoc(document).GetQelDoc());
    sigDict = qelDoc.NewDict(16, true);
    sigDict.DictPut(A("Type"), qelDoc.NewName(A("Sig"), false));
    WriteForSigning(handler, engine, record);
    if (field.DictKnown(A("V"))) field.DictRemove(A("V"));
    field.DictPut(A("V"), sigDict);
    if (properties.HasKey("PDFMinorVersion")) {
        int32_t minor = properties.GetInt("PDFMinorVersion", 0);
        // A missing, zero or negative value leaves the document's version alone.
        if (minor > 0)
            HX_HOST_CALL(kSource, HostEntry<TarvTelvorField::SetMinorVersionProc>(
                                      gCoreToolHFT, TarvTelvorField::kSetMinorVersion)(
                                      qelDoc.Doc(), static_cast<int16_t>(minor)));
    }
    // Locks come after /V is in place and read certify and P as PrepareSign left them.
    ApplyLocks();
    CPDDoc pd(document);
    // The other flags are kept; without this one the host could take the document as having
    // nothing to save.
    pd.SetFlags(pd.GetFlags() | kTarvPDDocNeedsSave);
}

// A certification records P in a DocMDP reference; with P 2 the reference gets 2. An ordinary
// signature writes only P 1, and it goes into the field's /Lock instead. The lock is read after
// that step, so one just created also gets its FieldMDP reference.
void CSigField::ApplyLocks() {
    if (certify && P != 0 && P != -1) AddDocMDPReference(P);
    if (!certify && P == 1) WriteLockPermission();
    CQelObj lock = Get(field, "Lock");
    // The XFA interface is absent in this host: the document is never an XFA form.
    if (IsType(lock, kDict) && FindReference(A("FieldMDP")).IsNull()) AddFieldMDPReference(lock);
}

// Reuses the field's /Lock or creates one. P 1 forbids every change, so the action is set to All
// and overrides a narrower choice in an existing lock.
void CSigField::WriteLockPermission() {
    if (P == 0 || P == -1) return;
    CQelObj lock = Get(field, "Lock");
    if (!IsType(lock, kDict)) {
        lock = qelDoc.NewDict(4, true);
        lock.DictPut(A("Type"), qelDoc.NewName(A("SigFieldLock"), false));
        field.DictPut(A("Lock"), lock);
    }
    lock.DictPut(A("P"), qelDoc.NewInteger(P, false));
    if (P == 1) lock.DictPut(A("Action"), qelDoc.NewName(A("All"), false));
}

// Checks that the signed bytes start at offset 0 and end where a revision of the file ends. For
// ranges 0 to 1000 and 3000 to 5000, FindRevision must recognise 5000. Along the way revisionInfo
// receives the signed revision, the revision count and that end offset. A failure returns 0, or
// throws when raise is set. Document and qelDoc must be set, and the ranges loaded, beforehand.
int32_t CSigField::CheckRevisionRange(bool raise) {
    if (!document || qelDoc.IsEmpty()) throw HxUtil::CErr(kSource, __LINE__);
    bool ok = false;
    // With any other start the signature does not cover the beginning of the file; the host is not
    // asked and revisionInfo keeps its values.
    if (ranges[0].start == 0) {
        int32_t end = ranges[1].end;
        revisionInfo[0] = HX_HOST_CALL(kSource, TelvorPriv<TarvTelvorField::SignedRevisionProc>(
                                                    TarvTelvorField::kSignedRevision)(
                                                    document, field.Value(), widget.Value()));
        revisionInfo[1] = HX_HOST_CALL(kSource, TelvorPriv<TarvTelvorField::RevisionCountProc>(
                                                    TarvTelvorField::kRevisionCount)(document));
        revisionInfo[2] = end;
        int32_t count = 0, last = 0;
        ok = qelDoc.FindRevision(end, &count, &last) >= 0;
    }
    if (ok) return 1;
    if (!raise) return 0;
    throw validation_error(Doc(), SigIds("IDS_ErrSigInvalidRange"), 3,
                           SigIds("IDS_SigValInvalidTroubleByteRange"), nullptr);
}

void CSigField::CheckSigDictInRange() {
    // The XFA interface is absent in this host: the document is never an XFA form.
    TarvBool32 inside = HX_HOST_CALL(
        kSource, TelvorPriv<TarvTelvorField::ObjectInRangeProc>(TarvTelvorField::kObjectInRange)(
                     sigDict.Value(), ranges[0].start, ranges[1].end));
    if (!inside)
        throw validation_error(Doc(), SigIds("IDS_ErrSigInvalidData"), 3,
                               SigIds("IDS_ErrSigInvalidRange"), nullptr);
}

// Asks the host whether the document changed after signing and, if so, what kind of change it was.
// Kind 1 is reported as unmodified, yet the kind is still recorded: changed 3 with kind 1 gives
// SetMod(false) and SetDocModsInvalSig(1). Kind 2 gives SetMod(true), the value 2 and a failed
// object check.
void CSigField::UpdateModificationState() {
    int32_t changed = HX_HOST_CALL(kSource, Telvor<TarvTelvorField::ChangedAfterSignatureProc>(
                                                TarvTelvorField::kChangedAfterSignature)(
                                                document, field.Value(), widget.Value()));
    int32_t second = 0;
    if (changed > 0) {
        second = HX_HOST_CALL(
            kSource, TelvorPriv<TarvTelvorField::ChangeKindProc>(TarvTelvorField::kChangeKind)(
                         document, field.Value(), widget.Value()));
        if (second == 1) changed = 0;
        // A change the host's judgement forbids is an object comparison that failed, as a
        // certification's reference that refuses it is.
        if (second == 2) sigInfo.SetObj(kSigValFalse);
    }
    sigInfo.SetMod(changed > 0);
    sigInfo.SetDocModsInvalSig(changed > 0 || second == 1 ? second : 0);
}

// The order matters: Load supplies the byte ranges that the two checks test, and both checks
// throw, so nothing below them runs for a signature with a bad range. The cabinet is emptied first
// so that no result of an earlier validation survives.
void CSigField::LoadForValidation() {
    sigInfo.cab.MakeEmpty(true);
    signedObject = 1; // a field's signature signs the document
    sigDict = Get(field, "V");
    Load();
    CheckRevisionRange(true);
    CheckSigDictInRange();
    bool certification = IsCertificationSignature();
    sigInfo.SetAuth(certification);
    // Starts at 4 and becomes 7 when the document has a certification field but this signature is
    // not the certifying one. For the certifying signature the value is replaced at the end.
    sigInfo.SetAuthSig(4);
    if (!certification) {
        CQelObj cert(HX_HOST_CALL(kSource, Telvor<TarvTelvor::CertificationFieldProc>(
                                               TarvTelvor::kCertificationField)(document)));
        if (IsType(cert, kDict)) sigInfo.SetAuthSig(7);
    }
    CQelObj lock = Get(field, "Lock");
    if (IsType(lock, kDict)) {
        // A field with a /Lock must have a signature that carries it out. A certification needs a
        // DocMDP reference; an ordinary signature needs a FieldMDP reference or /P in the lock.
        // Otherwise the object check is marked as failed.
        bool honoured = certification
                            ? !FindReference(A("DocMDP")).IsNull()
                            : !FindReference(A("FieldMDP")).IsNull() || lock.DictKnown(A("P"));
        if (!honoured) sigInfo.SetObj(kSigValFalse);
    }
    UpdateModificationState();
    // Left until last because it depends on Ds(), read after the steps above have recorded their
    // results.
    if (certification) sigInfo.SetAuthSig(sigInfo.Ds() == 4 ? 7 : 6);
}
