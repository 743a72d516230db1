/*
 * Keeps what is known about a signature field between validations and draws it on the page.
 * Validate runs a temporary CSigField and moves its outcome into the state; TakeNewSignature fills
 * the state for a signature just made without validating it. The drawing methods then work from
 * the stored sigInfo and do nothing until statusShown is set. The states live in a table, either
 * the default one here or one installed through SetSigFieldStates.
 */
#include "RizOre/Fields/SigFieldState.h"

#include "RizOre/Fields/CSigField.h"

#include "PluginUtilsIdStatus.h"

#include <algorithm>

namespace {
ISigFieldStates* gTable = nullptr;
}

ISigFieldStates* SigFieldStates() {
    return gTable;
}

// The former table is returned so that the caller can put it back; the pointer is only stored, and
// the table must outlive its use here.
ISigFieldStates* SetSigFieldStates(ISigFieldStates* table) {
    ISigFieldStates* old = gTable;
    gTable = table;
    return old;
}

// The cabinet travels as an entry of a temporary holder and is detached into the target, so the
// same cabinet arrives and not a copy. EnsureCab makes sure there is one to hand over.
void TakeOverCab(CHxCab& from, CHxCab& to) {
    from.EnsureCab();
    CHxCab holder;
    holder.PutCab("taken", from.Handover());
    holder.DetachCab("taken", to);
}

ThinSigFieldStates& DefaultSigFieldStates() {
    static ThinSigFieldStates table;
    return table;
}

int32_t SigFieldState::Validity() {
    return validated ? sigInfo.Ds() : 1;
}

void SigFieldState::Validate(bool interactive, int32_t& followUp) {
    followUp = 0;
    // Cleared first and set again only at the end, so Validity gives 1 if anything below throws.
    validated = false;
    CSigField f;
    f.document = document;
    f.Attach(field, widget);
    f.uiAllowed = interactive ? 2 : 0;
    f.sigType = 1;
    try {
        f.LoadForValidation();
        // Auth can be read only once the signature is loaded, so the type starts as 1 and is
        // settled between loading and validating.
        f.sigType = f.sigInfo.Auth() ? 2 : 1;
        f.Validate(handler, engine);
    } catch (...) {
        // A failed run still leaves its signature information in the state, while results and
        // certificates keep their earlier values.
        sigInfo.cab = f.sigInfo.cab;
        throw;
    }
    SigInfo_BuildStatusText(f.sigInfo);
    sigInfo.cab = f.sigInfo.cab;
    // The results are taken over, not copied: a copy drops the verification session the handler
    // left in them, which the signature's properties dialog reads.
    if (f.results.Cab())
        TakeOverCab(f.results, results);
    else
        results = f.results;
    certificates = f.certificates;
    signInfoCab.EnsureCab();
    // Has to run before the trust flags are read, as they are taken from the cabinet it fills.
    f.BuildSigInfo(signInfoCab, handler);
    // What the signer is trusted for, beside the results the host's signature objects show.
    results.EnsureCab();
    SetTrustFlagsProperty(results, GetTrustFlagsProperty(signInfoCab));
    validated = true;
    statusShown = true;
}

void SigFieldState::TakeNewSignature(CSigField& f) {
    sigInfo.cab.MakeEmpty(true);
    SigInfo_SetJustSigned(sigInfo);
    // Without a "Name" property no signer name is set; the old one went with the emptied cabinet.
    if (f.properties.HasKey("Name")) sigInfo.SetSignerName(f.properties.GetTextRef("Name"));
    SigInfo_BuildStatusText(sigInfo);
    validated = true;
    statusShown = true;
}

void SigFieldState::DrawStatus() {
    if (!SigStatusForms() || !statusShown) return;
    if (annot.widget.IsNull()) annot.Attach(document, widget);
    if (annot.LocateLayers() && !annot.LacksLayers()) annot.ShowStatus(handler, nullptr, sigInfo);
}

void SigFieldState::HideStatus() {
    statusShown = false;
    if (SigStatusForms()) annot.RestoreLayers();
}

void SigFieldState::RefreshStatus() {
    statusShown = true;
    SigInfo_BuildStatusText(sigInfo);
    DrawStatus();
}

void SigFieldState::ShowStatus(int32_t mode) {
    // Other modes are ignored. Unlike RefreshStatus, this does not set statusShown, so a hidden
    // status stays hidden.
    if (mode != 1 && mode != 2) return;
    SigInfo_BuildStatusText(sigInfo);
    DrawStatus();
}

SigFieldState* ThinSigFieldStates::Get(TarvPDDoc document, const CQelObj& field,
                                       const CQelObj& widget, const TarvSecurityHandlerRec* handler,
                                       void* engine, bool create) {
    return FindOrAddFieldState(states_, document, field, widget, handler, engine, create);
}

void ThinSigFieldStates::Forget(TarvPDDoc document) {
    std::erase_if(states_, [&](const std::unique_ptr<SigFieldState>& s) {
        // A null document matches every state and so empties the table.
        return !document || s->document == document;
    });
}
