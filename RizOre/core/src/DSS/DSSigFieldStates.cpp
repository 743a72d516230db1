#include "RizOre/DSS/DSSigFieldStates.h"

#include "RizOre/Appearances/APSign.h"
#include "RizOre/Appearances/APStatusForms.h"
#include "RizOre/Fields/CSigField.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/DSS/DSSig.h"
#include "CaughtFailure.h"
#include "RizOre/Appearances/APSign.h"
#include "RizOre/Appearances/APStatusForms.h"
#include "RizOre/Fields/CSigField.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/DSS/DSSig.h"

#include "CPDDoc.h"

#include <cmath>

namespace {

// A field wrapper over a field state: it works on the state's own signature information and
// widget-state cabinets (taken over, not copied: a copy drops the verification session a
// handler left in the results) and gives them back when it goes.
class StateField {
public:
    explicit StateField(SigFieldState& s) : s_(s) {
        field.document = s.document;
        field.Attach(s.field, s.widget);
        TakeOverCab(s.sigInfo.cab, field.sigInfo.cab);
        TakeOverCab(s.results, field.results);
    }
    ~StateField() {
        try {
            TakeOverCab(field.sigInfo.cab, s_.sigInfo.cab);
            TakeOverCab(field.results, s_.results);
        } catch (...) {
            LogCaughtFailure("DSSigFieldStates", __LINE__, "handing the field's cabinets back");
        }
    }
    StateField(const StateField&) = delete;
    StateField& operator=(const StateField&) = delete;
    CSigField field;

private:
    SigFieldState& s_;
};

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
    bool SigInfoUnvalidated() override {
        return !s_.validated || SigInfo_IsUnvalidated(s_.sigInfo);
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
    // The signed state keeps the signer's name the new signature gave.
    void SetSigned() override {
        CHxText name = s_.sigInfo.SignerName();
        SigInfo_SetJustSigned(s_.sigInfo);
        if (name.Text() && !name.IsEmpty()) s_.sigInfo.SetSignerName(name.Text());
        s_.validated = true;
        s_.statusShown = true;
    }
    void ResetSigInfo() override {
        s_.sigInfo.cab.MakeEmpty(true);
        s_.validated = false;
    }
    void RebuildStatusTexts() override { SigInfo_BuildStatusText(s_.sigInfo); }
    // The validity texts and the two icon entries the status layers follow.
    void WriteWidgetState(const TarvSecurityHandlerRec* handler) override {
        StateField f(s_);
        f.field.BuildStatusTexts(handler ? handler : s_.handler);
    }
    void SetUserAsked(bool userAsked) override { userAsked_ = userAsked; }
    // The state's own validation (not a drawn state's, which would come back here).
    void Validate(const TarvSecurityHandlerRec* handler, void* handlerData) override {
        s_.handler = handler;
        s_.engine = handlerData;
        int32_t followUp = 0;
        s_.SigFieldState::Validate(userAsked_, followUp);
    }
    void RecheckModified() override {
        if (!s_.validated) return;
        StateField f(s_);
        f.field.UpdateModificationState();
    }
    // The state keeps no signing times of its own (each validation reads them from the
    // signature); the widget's cached layer objects go.
    void ForgetCachedState() override { annot_.ClearLayers(); }
    void ReleaseReferences() override {
        StateField f(s_);
        f.field.FinishReferences();
    }
    void SetErrorText(const CHxText& text) override {
        s_.errorText = text;
        s_.results.EnsureCab();
        if (text.Text()) s_.results.PutText("ErrorText", text.Text());
    }
    void ClearErrorText() override {
        s_.errorText.MakeEmpty();
        if (s_.results.Cab() && s_.results.HasKey("ErrorText")) s_.results.RemoveKey("ErrorText");
    }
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
    bool userAsked_ = false;
};

} // namespace

CDSSig& DrawnSigFieldState::Controller() {
    // With a handler the controller is the appearance registry's, which the layer's exported
    // entries, the end of signing and the document's close reach too.
    if (handler) {
        CDSSig* sig = nullptr;
        try {
            sig = RefreshSigAppearanceForStatus(document, field, widget, handler, engine, true);
        } catch (...) {
            LogCaughtFailure("DSSigFieldStates", __LINE__, "refreshing the signature appearance");
        }
        if (sig) return *sig;
    }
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
    // The widget state the layer's callbacks and the status layers read.
    sig.Widget().RebuildStatusTexts();
    sig.Widget().WriteWidgetState(handler);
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
                                           const CQelObj& widget, int32_t mode) {
    // The widget's controller lets go of the signature's references and goes; the next
    // callback makes it afresh.
    try {
        RefreshSigAppearanceAfterSign(document, field, widget, static_cast<uint16_t>(mode));
    } catch (...) {
        LogCaughtFailure("DSSigFieldStates", __LINE__, "refreshing the appearance after signing");
    }
    if (SigFieldState* s = Get(document, field, widget, nullptr, nullptr, false))
        static_cast<DrawnSigFieldState*>(s)->RefreshStatus();
}

void DrawnSigFieldStates::AfterSigning(TarvPDDoc document) {
    DSDropClearedSigs(document);
}

void DrawnSigFieldStates::Forget(TarvPDDoc document) {
    // The registry's controllers work on these states: they go first.
    for (auto& d : DSSigRegistry().docs)
        if (!document || d->doc == document) d->sigs.clear();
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
