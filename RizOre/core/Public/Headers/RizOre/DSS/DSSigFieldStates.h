// The field-state table that draws: each signature field's state keeps a refresh controller
// (CDSSig) over its widget wrapper (CSigAnnot), so that validating, hiding and refreshing the
// status and taking a new signature redraw the widget's status layers, and leave the
// document's modification state as it was.
#pragma once
#include "RizOre/Fields/CSigAnnot.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/Fields/SigFieldState.h"

#include <memory>
#include <vector>

class DrawnSigFieldState : public SigFieldState {
public:
    void Validate(bool interactive, int32_t& followUp) override;
    void TakeNewSignature(CSigField& field) override;
    void HideStatus() override;
    void RefreshStatus() override;

    CDSSig& Controller();
    CSigAnnot annot;

private:
    std::unique_ptr<CDSSig> controller_;
};

// The refresh controller of a field state: a drawn state's own, else one over the state made
// into made for as long as the caller keeps it.
CDSSig& SigFieldStateController(SigFieldState& state, std::unique_ptr<CDSSig>& made);

class DrawnSigFieldStates : public ISigFieldStates {
public:
    SigFieldState* Get(TarvPDDoc document, const CQelObj& field, const CQelObj& widget,
                       const TarvSecurityHandlerRec* handler, void* engine, bool create) override;
    void RefreshAfterSign(TarvPDDoc document, const CQelObj& field, const CQelObj& widget,
                          int32_t mode) override;
    void AfterSigning(TarvPDDoc document) override;
    void Forget(TarvPDDoc document) override;

private:
    std::vector<std::unique_ptr<DrawnSigFieldState>> states_;
};

// The process-wide drawing table; installed in place of the thin table (or of none), with the
// status forms of the appearance builders and the appearance of new visible signatures.
DrawnSigFieldStates& DefaultDrawnSigFieldStates();
void InstallAppearanceRefresh();
