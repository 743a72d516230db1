/*
 * Carries the signing of a form field in a PDF document from start to rollback. BeginSign opens
 * the handler operation and prepares the field, BuildSigDict records the old state, creates the
 * dictionary and sets the appearance, and SignDigest fills in the signature. The placeholder
 * record links the last two. Unless SignDigest succeeded, the next Reset puts the recorded entries
 * back. The base class keeps the handler, engine and operation, and two replaceable hooks supply
 * script conversion and the default appearance.
 */
#include "RizOre/SigDict/CSigData.h"

#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "CaughtFailure.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "SigText.h"
#include "SigUtil.h"

#include "CPDDoc.h"
#include "CWyDoc.h"

#include <TarvCoreToolHFT.h>
#include <TarvTelvorCallbacks.h>
#include <TarvViewDocHFT.h>

#include <cstddef>

using namespace sig;

namespace {

const char* const kSource = "CSigData";

// Both hooks are shared by the whole program and start out null. Their setters return the previous
// value so that a caller can restore it.
ScriptValueToCabProc gToCab = nullptr;
ISigAppearanceBuilder* gAppearance = nullptr;

struct EndSignRecord {
    uint32_t size; // 8 in the handler's layout
    TarvCab sigInfo;
};
extern "C" typedef int32_t (*EndSignSessionProc)(void* engine, EndSignRecord* record);

} // namespace

ISigAppearanceBuilder* SetSigAppearanceBuilder(ISigAppearanceBuilder* builder) {
    ISigAppearanceBuilder* old = gAppearance;
    gAppearance = builder;
    return old;
}

ScriptValueToCabProc SetScriptValueToCab(ScriptValueToCabProc proc) {
    ScriptValueToCabProc old = gToCab;
    gToCab = proc;
    return old;
}

// Leaves out with a cabinet in any case; with a null value or no converter registered, nothing is
// added to it.
void ScriptValueToCab(void* scriptValue, CHxCab& out) {
    out.EnsureCab();
    if (scriptValue && gToCab) gToCab(scriptValue, out);
}

CBaseSigData::CBaseSigData() = default;

CBaseSigData::~CBaseSigData() {
    try {
        // The derived part is already destroyed at this point, so only the base version of Reset
        // can run.
        CBaseSigData::Reset(true);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "resetting the signature data");
    }
    EndHandlerOperation(operation);
}

// A handler record may be shorter than the current layout, so its size is checked before the
// member is read. Were the member at offset 200 and 8 bytes long, the size would have to be at
// least 208.
bool CBaseSigData::HasEndSignCallback() const {
    constexpr size_t kNeeded =
        offsetof(TarvSecurityHandlerRec, endSignSession) + sizeof(TarvCallback);
    return handler && handler->size >= kNeeded && handler->endSignSession;
}

// The argument makes no difference here: even a partial reset drops the handler and engine, so
// BeginSign has to run again.
void CBaseSigData::Reset(bool) {
    EndHandlerOperation(operation);
    handler = nullptr;
    engine = nullptr;
    placeholders = PlaceholderRecord{};
    errorText.MakeEmpty();
}

// A field that is not a dictionary is allowed. It sets noField, which is later passed to the
// handler's appearance callback, and the wrapper is not attached.
CSigData::CSigData(TarvPDDoc doc, const CQelObj& field, const CQelObj& w)
    : document(doc), widget(w) {
    annot.Attach(doc, w);
    fieldWrapper.document = doc;
    fieldWrapper.qelDoc = CQelDoc(CPDDoc(doc).GetQelDoc());
    if (field.GetType() == kDict)
        fieldWrapper.Attach(field, w);
    else
        noField = 1;
}

CSigData::~CSigData() {
    try {
        CSigData::Reset(true);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "resetting the signature data");
    }
}

// Records the entries that signing may change. Each comes with a flag that tells an entry that was
// missing from one that was there. DocMDP is recorded apart from Perms because it can change
// inside the same dictionary, which restoring the Perms entry alone would not undo.
void CSigData::TakeSnapshot() {
    Snapshot& s = snapshot;
    CQelObj field = fieldWrapper.field;
    s.hadV = field.DictKnown(A("V"));
    s.v = field.DictGet(A("V")).Value();
    s.hadLock = field.DictKnown(A("Lock"));
    s.lock = field.DictGet(A("Lock")).Value();
    CQelObj root = CQelDoc(CPDDoc(document).GetQelDoc()).GetRoot();
    s.hadPerms = root.DictKnown(A("Perms"));
    CQelObj perms = root.DictGet(A("Perms"));
    s.perms = perms.Value();
    s.hadDocMDP = IsType(perms, kDict) && perms.DictKnown(A("DocMDP"));
    s.docMDP = s.hadDocMDP ? perms.DictGet(A("DocMDP")).Value() : CQelObj().Value();
    s.taken = true;
}

// Does nothing without a snapshot or after a successful signing. The snapshot is marked as used
// before the first change, so a rollback that fails midway is not repeated.
void CSigData::Rollback() {
    Snapshot& s = snapshot;
    if (!s.taken || signedOk) return;
    s.taken = false;
    // An entry that existed gets its old value back; one that did not is removed. A field that had
    // no "V" before signing therefore has none afterwards.
    auto restore = [](CQelObj dict, const char* key, bool had, TarvQelObj value) {
        if (had)
            dict.DictPut(A(key), CQelObj(value));
        else if (dict.DictKnown(A(key)))
            dict.DictRemove(A(key));
    };
    CQelObj field = fieldWrapper.field;
    restore(field, "V", s.hadV, s.v);
    restore(field, "Lock", s.hadLock, s.lock);
    CQelObj root = CQelDoc(CPDDoc(document).GetQelDoc()).GetRoot();
    // If there was no Perms, the whole entry goes. If there was, the old dictionary stays and only
    // its DocMDP is restored.
    if (!s.hadPerms) {
        restore(root, "Perms", false, s.perms);
    } else {
        CQelObj perms(s.perms);
        if (IsType(perms, kDict)) restore(perms, "DocMDP", s.hadDocMDP, s.docMDP);
    }
}

// Only the field and widget may change. Another document is refused before anything is touched.
void CSigData::Bind(TarvPDDoc doc, const CQelObj& field, const CQelObj& w) {
    if (doc != document) throw HxUtil::CErr(kSource, __LINE__);
    fieldWrapper.qelDoc = CQelDoc(CPDDoc(doc).GetQelDoc());
    fieldWrapper.field = field;
    fieldWrapper.widget = w;
    widget = w;
    annot.Attach(doc, w);
}

// The count is reduced to two values: 3 becomes 2, while 0 and -1 become 0.
void CSigData::SetInteractive(int32_t count) {
    fieldWrapper.uiAllowed = count > 0 ? 2 : 0;
    fieldWrapper.callerTexts[0].MakeEmpty();
}

bool CSigData::IsInteractive() const {
    return fieldWrapper.uiAllowed > 0;
}

// Rolls back first, because that needs the wrapper's field, and goes on with the cleanup even if
// it fails. After a full reset the wrapper gets its document back, so the object can serve the
// same document again.
void CSigData::Reset(bool full) {
    try {
        Rollback();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "rolling back the signature");
    }
    if (full) {
        TarvPDDoc doc = fieldWrapper.document;
        fieldWrapper.Reset(true);
        fieldWrapper.document = doc;
        annot.Reset();
        noField = 0;
    } else {
        fieldWrapper.sigInfo.cab.MakeEmpty(true);
    }
    CBaseSigData::Reset(full);
}

// The first match decides: viewer state gives 2, then fixed state 3. Kind 4 needs both flag bits
// or the tool bit, so flags of 0xA give 4, while 0x2 alone falls through to the tool check and
// otherwise gives 1.
int32_t CSigData::DocumentKind() const {
    const CWyDoc view(HX_HOST_CALL(
        kSource, HostEntry<TarvViewDoc::ViewerDocProc>(gTarvViewHFT, TarvViewDoc::kViewerDoc)(
                     document)));
    if (view.QueryViewerState()) return 2;
    if (view.QueryFixedState()) return 3;
    uint32_t flags = CPDDoc(document).GetFlags();
    if ((flags & 0x2) && (flags & 0x8)) return 4;
    uint32_t tool =
        HX_HOST_CALL(kSource, HostEntry<TarvTelvorField::DocumentFlagsProc>(
                                  gCoreToolHFT, TarvTelvorField::kDocumentFlags)(document));
    return (tool & 0x100000) ? 4 : 1;
}

// The field's seed values are collected before the operation is opened, because the handler
// receives them with that call. The operation stays open, as BuildSigDict requires.
bool CSigData::BeginSign(TarvSecurityHandlerRec* h, void* e, void* scriptValue,
                         TarvQelObj callerObject, const TarvTelvorSignParams* params) {
    handler = h;
    engine = e;
    if (!h) throw HxUtil::CErr(kSource, __LINE__);
    int32_t kind = DocumentKind();
    CHxCab seed;
    seed.EnsureCab();
    fieldWrapper.GetSeedValueCab(seed);
    int32_t answer =
        CallHandlerOperation(operation, document, h, e, kOperationSignField, 0,
                             fieldWrapper.uiAllowed > 0, reinterpret_cast<uintptr_t>(seed.Cab()));
    if (answer != 1) return false;
    CHxCab options;
    ScriptValueToCab(scriptValue, options);
    SigFieldSignParams p;
    if (params) {
        p.certify = params->certify != 0;
        p.permission = params->permission;
    }
    return fieldWrapper.PrepareSign(h, e, kind, options, callerObject, p);
}

int32_t CSigData::BuildSigDict() {
    if (!handler || !operation.active) throw HxUtil::CErr(kSource, __LINE__);
    // Must come before CreateSigDict, which changes the field; otherwise a rollback would restore
    // the new state.
    TakeSnapshot();
    fieldWrapper.CreateSigDict(handler, engine, &placeholders);
    // A field without a caller object is invisible and gets no appearance.
    const TarvQelObj& caller = fieldWrapper.callerObject;
    if (caller.a == 0 || caller.b == 0) return 1;
    // The handler's appearance comes first, then the registered builder. With neither, the empty
    // object fails the stream check and the call throws; the snapshot then lets Reset undo the
    // dictionary.
    CQelObj stream = HandlerAppearance() ? CustomAppearance()
                     : gAppearance       ? gAppearance->BuildAppearance(*this)
                                         : CQelObj();
    if (stream.GetType() != kStream)
        ThrowSigGeneral(ErrorDocument::FromPDDoc(document), "IDS_ErrParameter", nullptr, kSource,
                        __LINE__);
    annot.SetNormalAppearance(stream);
    return 1;
}

// True only if the record is long enough to hold the callback and the options name a type other
// than "apIcon". A missing, empty or non-text type leaves the work to the registered builder.
bool CSigData::HandlerAppearance() const {
    constexpr size_t kNeeded =
        offsetof(TarvSecurityHandlerRec, buildAppearance) + sizeof(TarvCallback);
    if (!handler || handler->size < kNeeded || !handler->buildAppearance) return false;
    const CHxCab& options = fieldWrapper.signOptions;
    if (options.GetType("type") != kTarvCabText) return false;
    const std::string type = Utf8Of(CHxText(options.GetTextRef("type")));
    return !type.empty() && type != "apIcon";
}

// If the handler reports success but leaves made alone, the default object is returned, and
// BuildSigDict rejects it because it is not a stream.
CQelObj CSigData::CustomAppearance() {
    TarvQelObj made = CQelObj().Value();
    TarvAppearanceRequest request{sizeof(TarvAppearanceRequest), 1, document,
                                  fieldWrapper.field.Value(), widget.Value()};
    auto build = TarvCallbackProc<TarvHandlerBuildAppearanceProc>(handler->buildAppearance);
    int32_t answer = HX_HOST_CALL(kSource, build(engine, &made, &request, noField ? 1 : 0));
    if (answer < 0)
        ThrowSigText(ErrorDocument::FromPDDoc(document), SigHandler(handler).ExceptionText(answer),
                     kSource, __LINE__);
    return CQelObj(made);
}

// On false, stream and box keep their values. On true, stream points at the handler's own text,
// which is not copied here.
bool CSigData::HandlerLogo(const char*& stream, TarvFixedRect& box) const {
    if (!handler || !handler->getLogo) return false;
    const char* content = nullptr;
    int32_t words[4] = {0, 0, 0, 0};
    auto logo = TarvCallbackProc<TarvHandlerLogoProc>(handler->getLogo);
    HX_HOST_CALL(kSource, logo(kTarvNullAtom, &content, words));
    if (!content || !*content) return false;
    stream = content;
    box = TarvFixedRect{words[0], words[1], words[2], words[3]};
    return true;
}

int32_t CSigData::SignDigest() {
    if (!handler) throw HxUtil::CErr(kSource, __LINE__);
    int32_t r = fieldWrapper.SignDigest(handler, engine, &placeholders);
    // Any result but 0 disarms the rollback. If the call throws, the flag is not set and the next
    // Reset restores the old entries.
    signedOk = r != 0;
    return r;
}

// Has to be called before Reset: that clears the handler, and without one this returns silently,
// as it does when interaction is off.
void CSigData::EndSignSession() {
    if (!HasEndSignCallback() || !IsInteractive()) return;
    EndSignRecord record{8, fieldWrapper.sigInfo.Cab()};
    auto end = TarvCallbackProc<EndSignSessionProc>(handler->endSignSession);
    HX_HOST_CALL(kSource, end(engine, &record));
}
