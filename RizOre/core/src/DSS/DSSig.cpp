// The appearance refresh: the registry of documents and their signature controllers, shared
// XObjects, and the controllers' redraws that leave the document's modification state alone.
#include "RizOre/DSS/DSSig.h"

#include "RizOre/SigDict/SigErrors.h"
#include "CaughtFailure.h"

#include "CPDDoc.h"
#include "CWyDoc.h"
#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvTelvorHFT.h>
#include <TarvViewDocHFT.h>

#include <map>

namespace {

const char* const kSource = "CDSSig";
constexpr uint32_t kSaveBits = kTarvPDDocNeedsSave | kTarvPDDocFullSave;

IDSSigDialogs* gDialogs = nullptr;

int32_t FixedSpan(int32_t a, int32_t b) {
    int64_t d = static_cast<int64_t>(a) - b;
    return static_cast<int32_t>(d < 0 ? -d : d);
}

DSSigWidgetFactory& Factory() {
    static DSSigWidgetFactory f;
    return f;
}

uint32_t Flags(TarvPDDoc doc) {
    return CPDDoc(doc).GetFlags();
}

// Puts the flags back and the object layer's changed mark to match bit 0.
void RestoreFlags(TarvPDDoc doc, uint32_t flags) {
    CPDDoc pd(doc);
    pd.SetFlags(flags);
    CQelDoc(pd.GetQelDoc()).SetDirty((flags & kTarvPDDocNeedsSave) != 0);
}

void NotifyDocument(TarvPDDoc doc) {
    HX_HOST_CALL(kSource, HostEntry<TarvTelvorAP::DocumentNoticeProc>(
                              gTelvorHFT, TarvTelvorAP::kDocumentNotice)(doc, 1));
}

// The operation guard: begins an operation of the handler and ends it when it goes.
class OperationGuard {
public:
    OperationGuard(const TarvSecurityHandlerRec* h, void* data, TarvPDDoc doc, int32_t op,
                   bool userAsked)
        : handler_(h), data_(data), op_(op) {
        auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(h->selectCredential);
        int32_t answer = begin ? begin(data, doc, op, userAsked ? 1 : 0, 0, 1) : 1;
        if (answer < 0) {
            auto text = TarvCallbackProc<rizore_error::TextPropertyProc>(h->getTextProperty);
            CHxText message(text ? text(data, "exception", answer) : nullptr);
            throw general_error(message, kSource, __LINE__);
        }
        ended_ = answer != 1;
    }
    ~OperationGuard() {
        if (ended_) return;
        auto end = TarvCallbackProc<TarvHandlerEndOperationProc>(handler_->performOperation);
        try {
            if (end) end(data_, op_);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "ending the handler's operation");
        }
    }
    OperationGuard(const OperationGuard&) = delete;
    OperationGuard& operator=(const OperationGuard&) = delete;

private:
    const TarvSecurityHandlerRec* handler_;
    void* data_;
    int32_t op_;
    bool ended_ = true;
};

// The busy cursor while it lives.
class BusyCursor {
public:
    BusyCursor() { Switch(1); }
    ~BusyCursor() {
        try {
            Switch(0);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "restoring the cursor");
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    static void Switch(int16_t on) {
        HX_HOST_CALL(kSource, HostEntry<TarvViewDoc::BusyCursorProc>(
                                  gTarvViewHFT, TarvViewDoc::kBusyCursor)(on, 0));
    }
};

} // namespace

IDSSigDialogs* SetDSSigDialogs(IDSSigDialogs* dialogs) {
    IDSSigDialogs* old = gDialogs;
    gDialogs = dialogs;
    return old;
}

IDSSigDialogs* DSSigDialogs() {
    return gDialogs;
}

DSSigWidgetFactory SetDSSigWidgetFactory(DSSigWidgetFactory factory) {
    DSSigWidgetFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

CDSSig::CDSSig(TarvPDDoc doc, CQelObj field, CQelObj widget, const TarvSecurityHandlerRec* handler,
               void* handlerData)
    : doc_(doc), cosDoc_(CPDDoc(doc).GetQelDoc()), field_(field), widget_obj_(widget),
      handler_(handler), handlerData_(handlerData) {
    if (!Factory()) throw general_error(SigIds("IDS_ErrParameter"), kSource, __LINE__);
    widget_ = Factory()(doc, field, widget);
    errorText_.MakeEmpty();
}

CDSSig::CDSSig(TarvPDDoc doc, CQelObj field, CQelObj widget, const TarvSecurityHandlerRec* handler,
               void* handlerData, std::unique_ptr<IDSSigWidget> wrappers)
    : doc_(doc), cosDoc_(CPDDoc(doc).GetQelDoc()), field_(field), widget_obj_(widget),
      widget_(std::move(wrappers)), handler_(handler), handlerData_(handlerData) {
    errorText_.MakeEmpty();
}

void CDSSig::FinishValidation(uint32_t flags) {
    uint32_t now = Flags(doc_);
    if (now & ~flags) RestoreFlags(doc_, now & flags);
    NotifyDocument(doc_);
}

const TarvSecurityHandlerRec* CDSSig::GetHandler(bool required) const {
    if (required && !handler_) throw HxUtil::CErr(kSource, __LINE__);
    return handler_;
}

void CDSSig::SetHandler(const TarvSecurityHandlerRec* handler, void* data) {
    handler_ = handler;
    handlerData_ = data;
}

void CDSSig::Reload(bool reloadField) {
    cosDoc_ = CQelDoc(CPDDoc(doc_).GetQelDoc());
    widget_->Reload(reloadField);
}

bool CDSSig::UpdateAppearance() {
    const TarvSecurityHandlerRec* handler = GetHandler(true);
    uint32_t flags = Flags(doc_);
    bool drawn = true;
    try {
        CQelObj n = widget_->NormalAppearance();
        CQelObj xobjects;
        if (n.GetType() == 8) {
            CQelObj res = n.StreamDict().DictGet(QelAtom("Resources"));
            if (res.GetType() == 6) xobjects = res.DictGet(QelAtom("XObject"));
        }
        bool ownAppearance = xobjects.GetType() == 6 && (!xobjects.DictKnown(QelAtom("n1")) ||
                                                         !xobjects.DictKnown(QelAtom("n3")));
        if (!ownAppearance) {
            if (cleared_ || widget_->SigInfoUnvalidated())
                widget_->DrawUnsigned();
            else
                widget_->DrawStatus(handler);
        }
    } catch (...) {
        drawn = false;
    }
    RestoreFlags(doc_, flags);
    return drawn;
}

void CDSSig::AfterSign() {
    widget_->SetSigned();
    widget_->RebuildStatusTexts();
    widget_->WriteWidgetState(handler_);
    Reload(false);
    UpdateAppearance();
    // The signed document was just saved: the redraw is no change of it.
    CPDDoc pd(doc_);
    pd.SetFlags(pd.GetFlags() & ~kSaveBits);
    CQelDoc(pd.GetQelDoc()).SetDirty(false);
    NotifyDocument(doc_);
}

void CDSSig::Validate(bool userAsked, int32_t* result) {
    uint32_t flags = Flags(doc_);
    const TarvSecurityHandlerRec* handler = GetHandler(true);
    OperationGuard guard(handler, handlerData_, doc_, 2, userAsked);
    widget_->ResetSigInfo();
    cleared_ = false;
    errorText_.MakeEmpty();
    widget_->ClearErrorText();
    {
        BusyCursor busy;
        widget_->SetUserAsked(userAsked);
        Reload(false);
        widget_->Validate(handler, handlerData_);
        widget_->RebuildStatusTexts();
        widget_->WriteWidgetState(handler);
        UpdateAppearance();
        FinishValidation(flags);
    }
    if (userAsked && result) *result = gDialogs ? ShowValidationResult() : widget_->Validity();
}

int32_t CDSSig::ShowValidationResult() {
    return gDialogs ? gDialogs->ShowValidateAlert(*this) : 0;
}

void CDSSig::ShowSignerCertificate() {
    TarvCab certificates = widget_->Cabinets().certificates;
    CHxCab cab = CHxCab::Borrow(certificates);
    HxUtil::CMemBlob signer;
    if (certificates && cab.HasKey("0")) signer = cab.GetBinary("0");
    if (gDialogs) gDialogs->ShowCertificate(signer, certificates, -1, 0x20, 1, 0, 1);
}

void CDSSig::Clear() {
    if (cleared_) return;
    cleared_ = true;
    UpdateAppearance();
    widget_->ForgetCachedState();
}

void CDSSig::Restore() {
    cleared_ = false;
    Reload(true);
    widget_->RecheckModified();
    widget_->RebuildStatusTexts();
    widget_->WriteWidgetState(handler_);
    UpdateAppearance();
}

void CDSSig::SetStatus(int32_t kind, int32_t) {
    if (kind == 1)
        widget_->ResetSigInfo();
    else if (kind == 2)
        widget_->RecheckModified();
    else
        return;
    widget_->RebuildStatusTexts();
    widget_->WriteWidgetState(handler_);
    UpdateAppearance();
}

void CDSSig::SetErrorText(const CHxText& text) {
    widget_->SetErrorText(text);
    errorText_ = text;
}

void CDSSig::ClearErrorText() {
    widget_->ClearErrorText();
    errorText_.MakeEmpty();
}

void CDSSig::FillRequest(TarvSigSummaryRec& summary, PropertiesRequest& request,
                         bool withCabinets) {
    DSSigCabinets cabs = widget_->Cabinets();
    summary = TarvSigSummaryRec{};
    summary.size = sizeof summary;
    summary.document = doc_;
    summary.field = field_.Value();
    summary.widget = widget_obj_.Value();
    summary.width = FixedSpan(cabs.rect.right, cabs.rect.left);
    summary.height = FixedSpan(cabs.rect.top, cabs.rect.bottom);
    summary.apOptions = cabs.apOptions;
    request = PropertiesRequest{};
    request.size = sizeof request;
    request.certificates = cabs.certificates;
    request.sigInfo = cabs.sigInfo;
    request.two = 1; // the request's version
    request.document = reinterpret_cast<SignTargetRecord*>(&summary);
    if (withCabinets) {
        request.valueTexts = cabs.widgetState;
        request.properties = cabs.layerState;
    }
}

void CDSSig::ShowProperties(int32_t* value, int32_t mode) {
    const TarvSecurityHandlerRec* handler = GetHandler(true);
    if (handler->showSignatureProperties) {
        TarvSigSummaryRec summary;
        PropertiesRequest request;
        FillRequest(summary, request, true);
        request.reserved5 = static_cast<uint16_t>(mode);
        request.mode = value ? *value : 0;
        auto show = TarvCallbackProc<TarvHandlerPropertiesProc>(handler->showSignatureProperties);
        HX_HOST_CALL(kSource, show(handlerData_, &request));
        if (value) *value = request.mode;
        return;
    }
    if (!value || *value != 2) {
        int32_t result = gDialogs ? gDialogs->ShowSigProperties(*this) : 0;
        if (value) *value = result;
        return;
    }
    ShowSignerCertificate();
    *value = 1;
}

CHxText CDSSig::GetHandlerStatus() {
    if (!handler_ || !handler_->getIDTexts) return CHxText();
    auto text = TarvCallbackProc<TarvHandlerStatusTextProc>(handler_->getIDTexts);
    TarvText t = HX_HOST_CALL(kSource, text(widget_->Cabinets().sigInfo, 2, 0));
    return t ? CHxText::Adopt(t) : CHxText(); // the caller's text, released with it
}

bool CDSSig::Matches(const CQelObj& field, const CQelObj& widget) const {
    return field_.IsEqual(field) && widget_obj_.IsEqual(widget);
}

// Shared XObjects.

CQelObj CDSSigDoc::AcquireSharedXObject(TarvAtom key, const CQelObj* object) {
    std::shared_ptr<CDSSharedXObj> entry;
    for (auto& e : sharedXObjects)
        if (e->key == key) {
            entry = e;
            break;
        }
    if (!entry && object) {
        entry = std::make_shared<CDSSharedXObj>(CDSSharedXObj{key, CQelObj(), 0});
        sharedXObjects.push_back(entry);
    }
    if (!entry) return CQelObj();
    if (!entry->object.IsNull()) {
        ++entry->uses;
        return entry->object;
    }
    if (key == kTarvNullAtom || !object) return CQelObj();
    entry->object = *object;
    ++entry->uses;
    return entry->object;
}

bool CDSSigDoc::ReleaseSharedXObject(const CQelObj& object) {
    for (auto& e : sharedXObjects) {
        if (e->object.IsNull() || !e->object.IsEqual(object)) continue;
        std::shared_ptr<CDSSharedXObj> entry = e;
        if (entry->uses > 0 && --entry->uses < 1) {
            entry->object.Destroy();
            entry->object = CQelObj();
            entry->uses = 0;
        }
        if (entry->uses == 0)
            std::erase_if(sharedXObjects, [&](const std::shared_ptr<CDSSharedXObj>& x) {
                return x->key == entry->key;
            });
        return entry->uses > 0;
    }
    return false;
}

// The registry.

CDSSigRegistry& DSSigRegistry() {
    static CDSSigRegistry r;
    return r;
}

CDSSigDoc* RefreshSigAppearance(TarvPDDoc doc, bool create) {
    for (auto& d : DSSigRegistry().docs)
        if (d->doc == doc) return d.get();
    if (!create) return nullptr;
    if (!doc) throw general_error(SigIds("IDS_ErrParameter"), kSource, __LINE__);
    DSSigRegistry().docs.push_back(std::make_unique<CDSSigDoc>());
    DSSigRegistry().docs.back()->doc = doc;
    return DSSigRegistry().docs.back().get();
}

CDSSig* RefreshSigAppearanceForStatus(TarvPDDoc doc, CQelObj field, CQelObj widget,
                                      const TarvSecurityHandlerRec* handler, void* handlerData,
                                      bool create) {
    CDSSigDoc* rec = RefreshSigAppearance(doc, create && handler);
    if (!rec) return nullptr;
    for (auto& s : rec->sigs)
        if (s->Matches(field, widget)) {
            if (handler) s->SetHandler(handler, handlerData);
            return s.get();
        }
    if (!create || !handler) return nullptr;
    rec->sigs.push_back(std::make_unique<CDSSig>(doc, field, widget, handler, handlerData));
    return rec->sigs.back().get();
}

bool RefreshSigAppearanceAfterSign(TarvPDDoc doc, CQelObj field, CQelObj widget, uint16_t force) {
    CDSSigDoc* rec = RefreshSigAppearance(doc, true);
    for (auto it = rec->sigs.begin(); it != rec->sigs.end(); ++it)
        if ((*it)->Matches(field, widget)) {
            (*it)->ReleaseReferences();
            rec->sigs.erase(it);
            return true;
        }
    if (!force) return false;
    CDSSig temporary(doc, field, widget, nullptr, nullptr);
    temporary.ReleaseReferences();
    return true;
}

bool DSDropClearedSigs(TarvPDDoc doc) {
    CDSSigDoc* rec = RefreshSigAppearance(doc, false);
    if (!rec) return false;
    bool anyCleared = false;
    for (auto& s : rec->sigs)
        anyCleared = anyCleared || s->IsCleared();
    if (!anyCleared) return false;
    rec->sigs.clear();
    return true;
}

bool DSRemoveDoc(TarvPDDoc doc) {
    auto& docs = DSSigRegistry().docs;
    for (auto it = docs.begin(); it != docs.end(); ++it)
        if ((*it)->doc == doc) {
            (*it)->sharedXObjects.clear();
            (*it)->sigs.clear();
            docs.erase(it);
            return true;
        }
    return false;
}

namespace {
std::map<void*, uint32_t>& OpenerKeys() {
    static std::map<void*, uint32_t> keys;
    return keys;
}
} // namespace

uint32_t DSOpenerKey(void* client) {
    static uint32_t last = 0;
    auto [it, added] = OpenerKeys().try_emplace(client, 0);
    if (added) it->second = ++last;
    return it->second;
}

void DSForgetOpener(void* client) {
    OpenerKeys().erase(client);
}

uint32_t DSKnownOpenerKey(void* client) {
    auto it = OpenerKeys().find(client);
    return it == OpenerKeys().end() ? 0 : it->second;
}

void DSNoteOpenedDoc(TarvPDDoc doc, void* client) {
    if (!client) return;
    CDSSigDoc* record = RefreshSigAppearance(doc, true);
    record->opener = client;
    record->openerKey = DSOpenerKey(client);
}

void DSCloseOpenedDocs(uint32_t key) {
    auto& docs = DSSigRegistry().docs;
    for (size_t i = docs.size(); i-- > 0;) {
        if (i >= docs.size()) continue; // a close may have removed records
        CDSSigDoc& d = *docs[i];
        if (!d.opener || d.openerKey != key) continue;
        CWyDoc view = CPDDoc(d.doc).GetWyDoc();
        if (!view.IsEmpty()) view.Close(0);
    }
}

void DSCountOpenedDocs(uint32_t key, int32_t* modified, int32_t* unchanged) {
    int32_t m = 0, u = 0;
    for (auto& d : DSSigRegistry().docs) {
        if (!d->opener || d->openerKey != key) continue;
        if (Flags(d->doc) & kTarvPDDocNeedsSave)
            ++m;
        else
            ++u;
    }
    if (modified) *modified = m;
    if (unchanged) *unchanged = u;
}
