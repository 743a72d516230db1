/*
 * Prepares what a signing needs to know from the field's seed values: whether the document is to
 * be locked, which certification level applies and which appearance filter is set. The constructor
 * reads the seed values and reasons once into cabinets, and the later questions are answered from
 * those and from the request. Only the lock decision and the certification level also ask the host
 * about fields. The dialog provider and the set of marked security settings documents are shared
 * by all workflows, and a document must be marked before its workflow is constructed to have an
 * effect.
 */
#include "RizOre/SigDict/SigningWorkflow.h"
#include "RizOre/Appearances/IdCards.h"

#include "SigUtil.h"

#include "CCabQel.h"

#include <TarvSigHostHFT.h>

#include <set>

using namespace sig;

namespace {

const char* const kSource = "SigningWorkflow";
constexpr uint32_t kErrSeedNotDict = 0x2001000E;
constexpr uint32_t kErrSeedType = 0x20010012;

ISigningDialogs* gDialogs = nullptr;

// Built at the first call, so it can be used whatever the order in which static objects are
// initialised.
std::set<TarvPDDoc>& SettingsDocuments() {
    static std::set<TarvPDDoc> docs;
    return docs;
}

struct HiddenWalk {
    bool hidden = false;
};

// Host callback for each signature field. Bit 2 of a widget's F entry is the PDF Hidden flag: F =
// 6 counts as hidden, F = 4 does not. The flag in the walk is never set back, so one hidden field
// decides the result.
TarvBool32 FindHiddenSignatureField(TarvQelObj field, void* data) {
    auto* walk = static_cast<HiddenWalk*>(data);
    try {
        CQelObj widget(
            TelvorPriv<TarvTelvorPriv::FieldWidgetProc>(TarvTelvorPriv::kFieldWidget)(field));
        if (!IsType(widget, kDict)) return 1;
        CQelObj flags = Get(widget, "F");
        if (IsType(flags, kInt) && (flags.GetInt() & 2)) {
            walk->hidden = true;
            return 0;
        }
    } catch (const HxUtil::CErr&) {
        // A widget that cannot be read is walked like a visible one.
    }
    return 1;
}

struct UnsignedCount {
    int32_t count = 0;
};

TarvBool32 CountUnsigned(TarvQelObj field, void* data) {
    auto* c = static_cast<UnsignedCount*>(data);
    if (!Telvor<TarvTelvor::FieldIsSignedProc>(TarvTelvor::kFieldIsSigned)(field)) ++c->count;
    return 1;
}

} // namespace

ISigningDialogs* SigningDialogs() {
    return gDialogs;
}

// Passes back the previous provider so that a caller can restore it. The pointer is kept as it is
// and never deleted here, so the provider must outlive its registration.
ISigningDialogs* SetSigningDialogs(ISigningDialogs* dialogs) {
    ISigningDialogs* old = gDialogs;
    gDialogs = dialogs;
    return old;
}

void NoteSecuritySettingsDocument(TarvPDDoc doc) {
    SettingsDocuments().insert(doc);
}

bool IsSecuritySettingsDocument(TarvPDDoc doc) {
    return SettingsDocuments().count(doc) != 0;
}

// The set holds bare handles, and an entry stays until it is removed here; a later document with
// the same handle value would otherwise count as marked.
void ForgetSecuritySettingsDocument(TarvPDDoc doc) {
    SettingsDocuments().erase(doc);
}

// Both cabinets exist before the early return, so a workflow without a document answers from empty
// ones. An error raised for malformed seed values leaves the constructor.
SigningWorkflow::SigningWorkflow(const SigningWorkflowRequest& request) : request_(request) {
    reasons_.EnsureCab();
    seedValues_.EnsureCab();
    if (!request_.document) return;
    LoadReasons();
    if (request_.field) {
        TarvCab seed = ReadSeedValues(CQelObj(request_.field->fieldDict));
        seedValues_ = seed;
        if (seed) CHxCab::Adopt(seed).Release();
        seedValues_.EnsureCab();
        if (IsSecuritySettingsDocument(request_.document)) {
            // A marked document gets P = 2 whatever the field asked for, and an MDP entry of
            // another type is replaced by a cabinet first.
            if (seedValues_.GetType("MDP") != kTarvCabCab) {
                CHxCab mdp;
                mdp.EnsureCab();
                seedValues_.PutCab("MDP", mdp.Handover());
            }
            CHxCab mdp = seedValues_.GetCab("MDP");
            mdp.PutInt("P", 2);
        }
    }
}

// A missing SV gives an empty cabinet, but an SV that is no dictionary, or whose Type is not SV,
// raises an error. A missing Type is accepted. The caller takes over the cabinet.
TarvCab SigningWorkflow::ReadSeedValues(const CQelObj& field) {
    if (!IsType(field, kDict) || !field.DictKnown(A("SV"))) {
        CHxCab empty;
        empty.EnsureCab();
        TarvCab cab = empty.Handover();
        return cab;
    }
    CQelObj sv = field.DictGet(A("SV"));
    if (!IsType(sv, kDict)) ThrowHostRaise(kErrSeedNotDict, kSource, __LINE__);
    if (sv.DictKnown(A("Type")) && !IsName(sv.DictGet(A("Type")), "SV"))
        ThrowHostRaise(kErrSeedType, kSource, __LINE__);
    CCabQel convert;
    TarvCab cab = convert.QelToCab(sv, 0);
    if (!cab) {
        CHxCab empty;
        empty.EnsureCab();
        cab = empty.Handover();
    }
    return cab;
}

bool SigningWorkflow::FieldHasLockAction() const {
    if (!request_.field) return false;
    CQelObj lock = Get(CQelObj(request_.field->fieldDict), "Lock");
    return IsType(lock, kDict) && lock.DictKnown(A("Action"));
}

bool SigningWorkflow::IsFormTemplate() const {
    // Without the XFA table nothing says the form is a template.
    return gXFAHFT.hft && IsFormsDocument(request_.document);
}

// The checks run from the strongest to the weakest: a signature that is no document signature or
// that certifies gives 0, then an explicit LockDocument decides, and only then the form, the
// field's own lock and the other fields are looked at.
int32_t SigningWorkflow::GetLockDocumentOptions() const {
    if (!request_.request || request_.request->signedObject != 1) return 0;
    if (request_.field && request_.field->certify) return 0;
    int32_t r = 0;
    if (seedValues_.GetType("Ff") == kTarvCabInt && (seedValues_.GetInt("Ff", 0) & 128)) r = 4;
    bool skipTemplate = false;
    if (seedValues_.GetType("LockDocument") == kTarvCabAtom) {
        std::string lock = AtomString(seedValues_.GetAtom("LockDocument", kTarvNullAtom));
        // With bit 128 set in Ff, "false" gives 4 and "true" gives 4 | 3 = 7; without it they give
        // 1 and 3. The value "auto" goes on to the field checks but passes over the template
        // check.
        if (lock == "false") return r == 4 ? 4 : 1;
        if (lock == "true") return r | 3;
        skipTemplate = lock == "auto";
    }
    if (!skipTemplate && IsFormTemplate()) return 0;
    if (FieldHasLockAction()) return 0;
    HiddenWalk walk;
    TarvCallback cb =
        HX_HOST_CALL(kSource, HostCallback(reinterpret_cast<TarvProc>(&FindHiddenSignatureField)));
    // The callback must be destroyed on both ways out, so an exception is caught, the callback
    // freed and the exception passed on.
    try {
        HX_HOST_CALL(kSource,
                     TelvorPriv<TarvTelvorPriv::EnumSigFieldsProc>(TarvTelvorPriv::kEnumSigFields)(
                         request_.document, reinterpret_cast<TarvSigFieldProc>(cb), &walk));
    } catch (...) {
        DestroyCallback(cb);
        throw;
    }
    DestroyCallback(cb);
    if (walk.hidden) return 0;
    if (!request_.field || CQelObj(request_.field->field).IsNull()) return 1;
    UnsignedCount count;
    TarvCallback counter =
        HX_HOST_CALL(kSource, HostCallback(reinterpret_cast<TarvProc>(&CountUnsigned)));
    try {
        HX_HOST_CALL(kSource, Telvor<TarvTelvor::EnumFieldItemsProc>(TarvTelvor::kEnumFieldItems)(
                                  request_.field->field,
                                  reinterpret_cast<TarvSigFieldProc>(counter), &count));
    } catch (...) {
        DestroyCallback(counter);
        throw;
    }
    DestroyCallback(counter);
    // No unsigned item or a single one gives 1; two or more give 0, as signatures are still to
    // come.
    return count.count <= 1 ? 1 : 0;
}

bool SigningWorkflow::HasAppearanceFilter() const {
    return seedValues_.GetType("AppearanceFilter") == kTarvCabText;
}

bool SigningWorkflow::IsAppearanceFilterRequired() const {
    return HasAppearanceFilter() && seedValues_.GetType("Ff") == kTarvCabInt &&
           (seedValues_.GetInt("Ff", 0) & 256);
}

CHxText SigningWorkflow::GetAppearanceFilter() const {
    if (!HasAppearanceFilter()) return CHxText();
    return CHxText(seedValues_.GetTextRef("AppearanceFilter"));
}

// Answers -1 for a missing MDP, a P that is no integer and a P outside 0 to 3, so P = 5 reads like
// no seed at all.
int32_t SigningWorkflow::GetMDPLevel(const CHxCab& cab) {
    if (cab.GetType("MDP") != kTarvCabCab) return -1;
    CHxCab mdp = cab.GetCab("MDP");
    int32_t level = -1;
    if (mdp.GetType("P") == kTarvCabInt) {
        int32_t p = mdp.GetInt("P", -1);
        if (p >= 0 && p <= 3) level = p;
    }
    return level;
}

bool SigningWorkflow::HasNoMDPSeed() const {
    return GetMDPLevel(seedValues_) == -1;
}

// When the host lets the field certify, the stored level is overwritten by the seed's, or by 2
// where the seed has none. In the other case the level already in the field record is returned
// untouched.
int32_t SigningWorkflow::GetCertificationLevel() {
    SignFieldRecord* field = request_.field;
    if (!field) return -1;
    if (CQelObj(field->field).IsNull() ||
        !HX_HOST_CALL(kSource, TelvorPriv<TarvTelvorPriv::FieldMayCertifyProc>(
                                   TarvTelvorPriv::kFieldMayCertify)(field->field)))
        return field->certLevel;
    field->certLevel = GetMDPLevel(seedValues_);
    if (field->certLevel == -1) field->certLevel = 2;
    return field->certLevel;
}

// A level of -1 is filled in before the dialog runs, so it may have changed even when the answer
// is 0. A missing provider and a failure both answer 0, and no exception leaves here.
int32_t SigningWorkflow::ChooseCertificationLevel(TarvQelObj field, int32_t& level) {
    try {
        if (level == -1) level = GetCertificationLevel();
        return gDialogs ? gDialogs->RunMDPSetting(field, level) : 0;
    } catch (...) {
        return 0;
    }
}
