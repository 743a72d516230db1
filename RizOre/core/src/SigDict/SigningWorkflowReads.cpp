// What the signing dialogs read of a signing request: the kind of signature, the reasons,
// location and contact information to propose, the identities that may sign and the
// preferences that shape the dialog.
#include "RizOre/SigDict/SigningWorkflow.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Appearances/APSign.h"
#include "RizOre/Appearances/IdCards.h"
#include "RizOre/State/SigLayerState.h"

#include "CPDDoc.h"
#include "CWyDoc.h"
#include "SigUtil.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/MemBlob.h>

using namespace sig;

namespace {

const char* const kSource = "SigningWorkflow";
constexpr int32_t kPDFDocument = 1;

// One set of services for the whole process, built at the first call, so that it can be registered
// from any static initialiser.
DefaultHandlerSigningServices& Services() {
    static DefaultHandlerSigningServices services;
    return services;
}

// A preference of the signature layer, its default without the layer's state.
bool BoolPref(const char* key, bool def) {
    CRizOreGlobal* g = GetRizOreGlobal();
    return g ? g->GetBool(key, def) : def;
}
int32_t IntPref(const char* key, int32_t def) {
    CRizOreGlobal* g = GetRizOreGlobal();
    return g ? g->GetInt(key, def) : def;
}

// 2 always, 1 for certifications only.
bool AppliesTo(int32_t setting, bool certification) {
    return setting == 2 || (setting == 1 && certification);
}

// The caller's text under key when it is not empty, else the preference.
CHxText OfferedText(const SigningRequest* request, const char* key, const char* pref) {
    if (request && request->options) {
        // The options stay the caller's: the cabinet is only borrowed for the reading. An empty
        // text or an entry of another type falls through to the preference.
        CHxCab options = CHxCab::Borrow(request->options);
        CHxText given;
        if (options.GetType(key) == kTarvCabText) given = CHxText(options.GetTextRef(key));
        if (given.Text() && !given.IsEmpty()) return given;
    }
    CRizOreGlobal* g = GetRizOreGlobal();
    CHxText stored;
    if (g)
        if (TarvText t = g->GetText(pref)) stored = CHxText::Adopt(t);
    return stored;
}

} // namespace

// Replaces the whole set at once. An empty listSigningIDs is allowed, since getDigitalIDs tests it
// before the call.
void SetDefaultHandlerSigningServices(const DefaultHandlerSigningServices& services) {
    Services() = services;
}

const DefaultHandlerSigningServices& GetDefaultHandlerSigningServices() {
    return Services();
}

// Called by the constructor once the cabinets exist. Without the layer's state it returns at once,
// and the reasons stay the empty cabinet made there.
void SigningWorkflow::LoadReasons() {
    CRizOreGlobal* g = GetRizOreGlobal();
    if (!g) return;
    uint16_t editable = 1;
    bool fromSeed = false;
    // Without a field a null object is passed along with false, so the reasons are looked up with
    // no field to restrict them.
    const CQelObj field = request_.field ? CQelObj(request_.field->fieldDict) : CQelObj();
    TarvCab list = GetReasons(*g, request_.field != nullptr, field, &editable, &fromSeed);
    reasonsEditable_ = editable;
    if (list) {
        reasons_ = list;
        CHxCab::Adopt(list).Release();
    }
    reasons_.EnsureCab();
}

// A missing request counts as a data signature too, which makes hasAppearance false for it.
bool SigningWorkflow::isDataSignature() const {
    return !request_.request || request_.request->signedObject != kPDFDocument;
}

bool SigningWorkflow::isCertification() const {
    return request_.field && request_.field->certify != 0;
}

bool SigningWorkflow::hasAppearance() const {
    return !isDataSignature() && request_.appearance && request_.appearance->visible;
}

// Where the user has reasons of their own the preference decides, and it is off unless set.
// Otherwise a reason is offered as soon as the loaded list holds at least one entry.
bool SigningWorkflow::allowReason() const {
    if (hasUserReasons()) return BoolPref("RizOre:AllowReasonWhenSigning", false);
    return reasons_.NumKeys() > 0;
}

bool SigningWorkflow::allowOtherInfo() const {
    return BoolPref("RizOre:AllowOtherInfoWhenSigning", false);
}

// The default 0 shows no warnings. With 1 a field whose certify is set gets them and an ordinary
// signature does not; with 2 both do.
bool SigningWorkflow::showDocumentWarnings() const {
    return AppliesTo(IntPref("RizOre:ShowDocumentWarnings", 0), isCertification());
}

bool SigningWorkflow::requireWarningsReview() const {
    return AppliesTo(IntPref("RizOre:RequireReviewWarnings", 0), isCertification());
}

// Entries without text are left out, so the result can be shorter than the cabinet and an index
// into it need not match the cabinet's. For example, a cabinet of three with no text at 1 yields
// two reasons, the second from position 2.
std::vector<CHxText> SigningWorkflow::getReasons() const {
    std::vector<CHxText> out;
    for (int32_t i = 0, n = reasons_.NumKeys(); i < n; ++i)
        if (TarvText t = reasons_.GetTextRef(i)) out.emplace_back(t);
    return out;
}

CHxText SigningWorkflow::getLocation() const {
    return OfferedText(request_.request, "location", "RizOre:Location");
}

CHxText SigningWorkflow::getContactInfo() const {
    return OfferedText(request_.request, "contactInfo", "RizOre:ContactInfo");
}

// The handler is recognised by the name atom it reports, not by its address. Any handler without
// the property callback counts as a foreign one.
bool SigningWorkflow::IsDefaultHandler() const {
    const TarvSecurityHandlerRec* h = request_.handler;
    if (!h || !h->getAtomProperty) return false;
    auto property = TarvCallbackProc<TarvHandlerAtomPropertyProc>(h->getAtomProperty);
    TarvAtom name = HX_HOST_CALL(kSource, property(h->engine, "RizOreHandlerName"));
    // The null atom is ruled out first, so that a handler without a name can never match.
    return name != kTarvNullAtom && name == HX_HOST_CALL(kSource, HostAtom("Orvane.Qvkline"));
}

// The sink is called during this method. For a handler other than the default one it is called at
// most once, and refresh has no effect there.
void SigningWorkflow::getDigitalIDs(const DigitalIDSink& sink, bool refresh) const {
    if (IsDefaultHandler()) {
        if (Services().listSigningIDs) Services().listSigningIDs(request_, sink, refresh);
        return;
    }
    // Another handler signs with the one certificate it put in the request.
    if (!request_.request || !request_.request->certificates) return;
    CHxCab credentials = CHxCab::Borrow(request_.request->certificates);
    HxUtil::CMemBlob der;
    // Only entry "0" is proposed as the signer. If it is missing, not binary or empty, no identity
    // is reported.
    if (credentials.GetType("0") == kTarvCabBinary) der = credentials.GetBinary("0");
    if (der.Size() == 0) return;
    DigitalID id;
    id.certificate = HxCrypt::CCert(der);
    // Its signer waits for a password log-in: the dialog asks for the password and hands it
    // to the handler's password callback.
    id.needsPassword = request_.request->loginState == 3 && request_.handler->loginWithPassword;
    // The information cabinet was made for this call, so it is adopted and freed on return.
    CHxCab info = CHxCab::Adopt(GetExtendedCertInfo(der));
    if (!info.IsEmpty() && info.GetType("FriendlyName") == kTarvCabText)
        id.name = CHxText(info.GetTextRef("FriendlyName"));
    // An identity without a friendly name falls back to the certificate's common name, so that the
    // dialog has something to list. That name is passed with its byte length and as UTF-8.
    if (!id.name.Text() || id.name.IsEmpty()) {
        const HxUtil::STLBasicString cn =
            HxUtil::ToString(HxCrypt::getPartyCommonName(id.certificate, true));
        id.name = CHxText(cn.data(), static_cast<int32_t>(cn.size()), TextEncoding::Utf8);
    }
    sink(id);
}

// The handler makes the text and this method takes it over. A handler without the callback and one
// that returns null both give an empty text, so the caller needs no null check.
CHxText SigningWorkflow::getLabelText(int32_t variant) const {
    const TarvSecurityHandlerRec* h = request_.handler;
    if (!h || !h->getIDTexts) return CHxText();
    CHxCab parameters;
    parameters.PutInt("doc", 5);
    auto text = TarvCallbackProc<TarvHandlerStatusTextProc>(h->getIDTexts);
    TarvText made = HX_HOST_CALL(kSource, text(parameters.Cab(), 7, variant));
    return made ? CHxText::Adopt(made) : CHxText();
}

// Null without a document; otherwise the viewer's document is looked up anew at each call and not
// kept.
void* SigningWorkflow::getViewerDocument() const {
    if (!request_.document) return nullptr;
    return CPDDoc(request_.document).GetWyDoc().Doc();
}

// Without a field the answer is a zero-initialised object, which the caller has to test for before
// using it as a field.
TarvQelObj SigningWorkflow::getSignatureField() const {
    return request_.field ? request_.field->field : TarvQelObj{};
}

// The file is created at the first request and kept, so later calls return the same object with
// the changes made to it. The reference must not be used after the last owner of the shared
// pointer is gone.
CAPIconFile& SigningWorkflow::getAppearanceFile() const {
    if (!appearanceFile_) appearanceFile_ = std::make_shared<SigLayerAppearanceFileRef>();
    return **appearanceFile_;
}

int32_t SigningWorkflow::getSavedAppearanceIndex() const {
    return GetLastAppearanceIndex(SigLayerPrefs());
}

TarvCab SigningWorkflow::reviewWarnings(int32_t permission) const {
    return HX_HOST_CALL(kSource, TelvorPriv<TarvTelvorPriv::ReviewDocumentWarningsProc>(
                                     TarvTelvorPriv::kReviewDocumentWarnings)(request_.document,
                                                                              permission));
}
