// The per-field signature state the handler callbacks read and drive: the validity of the
// field's signature, its sign-info and result cabinets, whether its status is shown, and the
// validation that fills them.  The states live in a per-document table; this thin table keeps
// no appearance of its own (invisible fields), so that a drawing table can take its place.
#pragma once
#include "CSigAnnot.h"
#include "RizOre/SigDict/SigInfo.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "CQelObj.h"

#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>

#include <cstdint>
#include <memory>
#include <vector>

class CSigField;

// Moves from's cabinet into to (to's own is destroyed), leaving from empty: the cabinet itself
// goes over, with what a copy would drop (a handler's verification session).
void TakeOverCab(CHxCab& from, CHxCab& to);

class SigFieldState {
public:
    virtual ~SigFieldState() = default;

    // The validity code ("ds" of the sign-info), 1 while nothing is known.
    virtual int32_t Validity();
    // Validates the field's signature with the handler (its field-validation callback is not
    // asked: the layer's own validation runs); followUp is left at 0.  Failures propagate.
    virtual void Validate(bool interactive, int32_t& followUp);
    // The signature just made: signer name from the properties, status texts rebuilt.
    virtual void TakeNewSignature(CSigField& field);
    // The status layers of the widget: switched off (the saved layers back), back on, or
    // drawn for the current state (modes 1 and 2), when the form builders are installed.
    virtual void HideStatus();
    virtual void RefreshStatus();
    virtual void ShowStatus(int32_t mode);

    TarvPDDoc document = nullptr;
    CQelObj field, widget;
    const TarvSecurityHandlerRec* handler = nullptr;
    void* engine = nullptr;
    bool statusShown = true;
    bool validated = false;
    SigInfo sigInfo;
    CHxCab signInfoCab; // the signature information for the handler's texts
    CHxCab results;
    CHxCab certificates; // of the last validation, the signer's under "0"
    CHxCab apOptions;    // the field's appearance options
    CHxText errorText;
    CSigAnnot annot; // keeps the saved layers between calls

private:
    void DrawStatus();
};

// The per-document table of states.
class ISigFieldStates {
public:
    virtual ~ISigFieldStates() = default;
    // The state of (document, field); created with create and a handler, else null when none.
    virtual SigFieldState* Get(TarvPDDoc document, const CQelObj& field, const CQelObj& widget,
                               const TarvSecurityHandlerRec* handler, void* engine,
                               bool create) = 0;
    // The refresh after signing (mode 0: put back what was there; 1: redraw).
    virtual void RefreshAfterSign(TarvPDDoc document, const CQelObj& field, const CQelObj& widget,
                                  int32_t mode) = 0;
    // The step after a signature was written into the document.
    virtual void AfterSigning(TarvPDDoc document) = 0;
    // Forgets the states of a document (all documents for null): a closed document's objects
    // are not compared again, and the host may hand its handle to the next document.
    virtual void Forget(TarvPDDoc document) = 0;
};

// The installed table, or null while there is none.
ISigFieldStates* SigFieldStates();
ISigFieldStates* SetSigFieldStates(ISigFieldStates* table); // answers the earlier one

// The state of (document, field) in a table's list: the handler and engine filled in when the
// state has none yet; with create and a handler, a new State is added when none is found.
template <class State>
SigFieldState* FindOrAddFieldState(std::vector<std::unique_ptr<State>>& states, TarvPDDoc document,
                                   const CQelObj& field, const CQelObj& widget,
                                   const TarvSecurityHandlerRec* handler, void* engine,
                                   bool create) {
    for (auto& s : states)
        if (s->document == document && s->field.IsEqual(field)) {
            if (handler && !s->handler) {
                s->handler = handler;
                s->engine = engine;
            }
            return s.get();
        }
    if (!create || !handler) return nullptr;
    auto s = std::make_unique<State>();
    s->document = document;
    s->field = field;
    s->widget = widget;
    s->handler = handler;
    s->engine = engine;
    states.push_back(std::move(s));
    return states.back().get();
}

// The thin table: states by document and field, nothing drawn.
class ThinSigFieldStates : public ISigFieldStates {
public:
    SigFieldState* Get(TarvPDDoc document, const CQelObj& field, const CQelObj& widget,
                       const TarvSecurityHandlerRec* handler, void* engine, bool create) override;
    void RefreshAfterSign(TarvPDDoc, const CQelObj&, const CQelObj&, int32_t) override {}
    void AfterSigning(TarvPDDoc) override {}
    void Forget(TarvPDDoc document) override;

private:
    std::vector<std::unique_ptr<SigFieldState>> states_;
};
ThinSigFieldStates& DefaultSigFieldStates();
