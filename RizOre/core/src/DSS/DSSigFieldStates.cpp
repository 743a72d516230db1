#include "RizOre/DSSigFieldStates.h"

#include "RizOre/APSign.h"
#include "RizOre/APStatusForms.h"
#include "RizOre/CSignCallbacks.h"
#include "RizOre/DSSig.h"

#include "CPDDoc.h"

#include <cmath>

namespace {

// The controller's view of a field state and its widget wrapper.
class StateWrappers : public IDSSigWidget {
public:
    StateWrappers(SigFieldState& s, CSigAnnot& annot) : s_(s), annot_(annot) {}
    void Reload(bool) override {
        if (!annot_.document)
            annot_.Attach(s_.document, s_.widget);
        else
            annot_.UpdateVisibility();
    }
    CQelObj NormalAppearance() override {
        CQelObj ap = s_.widget.DictGet(QelAtom("AP"));
        return ap.GetType() == 6 ? ap.DictGet(QelAtom("N")) : CQelObj();
    }
    bool SigInfoEmpty() override { return !s_.validated; }
    bool DigestStatus(int32_t& digest) override {
        digest = s_.sigInfo.Digest();
        return true;
    }
    int32_t Validity() override { return s_.Validity(); }
    void DrawUnsigned() override {
        Reload(false);
        if (!annot_.savedN3.IsNull()) annot_.RestoreLayers();
    }
    void DrawStatus(const TarvSecurityHandlerRec* handler) override {
        Reload(false);
        if (!annot_.savedN3.IsNull()) annot_.RestoreLayers();
        if (!annot_.LocateLayers() || annot_.LacksLayers()) return;
        if (!s_.statusShown) return;
        annot_.ShowStatus(handler, s_.engine, s_.sigInfo);
    }
    void SetSigned() override {}
    void ResetSigInfo() override {}
    void RebuildStatusTexts() override {}
    void WriteWidgetState(const TarvSecurityHandlerRec*) override {}
    void SetUserAsked(bool) override {}
    void Validate(const TarvSecurityHandlerRec*, void*) override {}
    void RecheckModified() override {}
    void ForgetCachedState() override {}
    void ReleaseReferences() override {}
    void SetErrorText(const CHxText&) override {}
    void ClearErrorText() override {}
    DSSigCabinets Cabinets() override {
        if (!annot_.document) annot_.Attach(s_.document, s_.widget);
        s_.apOptions.EnsureCab();
        s_.results.EnsureCab();
        s_.signInfoCab.EnsureCab();
        DSSigCabinets c;
        c.certificates = s_.certificates.Cab();
        c.sigInfo = s_.signInfoCab.Cab();
        c.widgetState = s_.results.Cab();
        c.layerState = s_.sigInfo.Cab();
        c.apOptions = s_.apOptions.Cab();
        const double* r = annot_.rect;
        c.rect = {ToFixed(r[0]), ToFixed(r[3]), ToFixed(r[2]), ToFixed(r[1])};
        return c;
    }
    // The field wrapper of this table takes no options.
    void ApplyFieldOption(int32_t, const TarvSecurityHandlerRec*) override {}

private:
    static int32_t ToFixed(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }
    SigFieldState& s_;
    CSigAnnot& annot_;
};

} // namespace

CDSSig& DrawnSigFieldState::Controller() {
    if (!controller_)
        controller_ = std::make_unique<CDSSig>(document, field, widget, handler, engine,
                                               std::make_unique<StateWrappers>(*this, annot));
    controller_->SetHandler(handler, engine);
    return *controller_;
}

CDSSig& SigFieldStateController(SigFieldState& state, std::unique_ptr<CDSSig>& made) {
    if (auto* drawn = dynamic_cast<DrawnSigFieldState*>(&state)) return drawn->Controller();
    if (!made)
        made = std::make_unique<CDSSig>(state.document, state.field, state.widget, state.handler,
                                        state.engine,
                                        std::make_unique<StateWrappers>(state, state.annot));
    return *made;
}

void DrawnSigFieldState::Validate(bool interactive, int32_t& followUp) {
    uint32_t flags = CPDDoc(document).GetFlags();
    CDSSig& sig = Controller();
    try {
        SigFieldState::Validate(interactive, followUp);
    } catch (...) {
        if (handler) sig.UpdateAppearance();
        sig.FinishValidation(flags);
        throw;
    }
    if (handler) sig.UpdateAppearance();
    sig.FinishValidation(flags);
    // A validation the user asked for ends with its result, and the user's choice follows.
    if (interactive && handler) followUp = sig.ShowValidationResult();
}

void DrawnSigFieldState::TakeNewSignature(CSigField& f) {
    SigFieldState::TakeNewSignature(f);
    if (handler) Controller().AfterSign();
}

void DrawnSigFieldState::HideStatus() {
    SigFieldState::HideStatus();
    if (handler) Controller().UpdateAppearance();
}

void DrawnSigFieldState::RefreshStatus() {
    SigFieldState::RefreshStatus();
    if (handler) Controller().UpdateAppearance();
}

SigFieldState* DrawnSigFieldStates::Get(TarvPDDoc document, const CQelObj& field,
                                        const CQelObj& widget,
                                        const TarvSecurityHandlerRec* handler, void* engine,
                                        bool create) {
    return FindOrAddFieldState(states_, document, field, widget, handler, engine, create);
}

void DrawnSigFieldStates::RefreshAfterSign(TarvPDDoc document, const CQelObj& field,
                                           const CQelObj& widget, int32_t) {
    if (SigFieldState* s = Get(document, field, widget, nullptr, nullptr, false))
        static_cast<DrawnSigFieldState*>(s)->RefreshStatus();
}

void DrawnSigFieldStates::AfterSigning(TarvPDDoc document) {
    DSDropClearedSigs(document);
}

void DrawnSigFieldStates::Forget(TarvPDDoc document) {
    std::erase_if(states_, [&](const std::unique_ptr<DrawnSigFieldState>& s) {
        return !document || s->document == document;
    });
}

DrawnSigFieldStates& DefaultDrawnSigFieldStates() {
    static DrawnSigFieldStates table;
    return table;
}

namespace {

// A controller made by the layer's registry sees the field state of its field, as the
// states' own controllers do; without a state there is nothing to drive.
std::unique_ptr<IDSSigWidget> FieldStateWidget(TarvPDDoc doc, CQelObj field, CQelObj widget) {
    SigFieldState* state =
        CSign_GetFieldState(doc, field.Value(), widget.Value(), kTarvNullAtom, nullptr, false);
    if (!state) throw HxUtil::CErr("CDSSig", __LINE__);
    auto* drawn = dynamic_cast<DrawnSigFieldState*>(state);
    return std::make_unique<StateWrappers>(*state, drawn ? drawn->annot : state->annot);
}

} // namespace

void InstallAppearanceRefresh() {
    InstallAppearanceStatusForms();
    InstallSigAppearanceBuilder();
    SetDSSigWidgetFactory(&FieldStateWidget);
    ISigFieldStates* current = SigFieldStates();
    if (!current || current == &DefaultSigFieldStates())
        SetSigFieldStates(&DefaultDrawnSigFieldStates());
}
