/*
 * Connects the signature layer to the host: its start and unload, and what happens to a document's
 * signature state on save and close. Before a save, a modified DSS store is written into the
 * document; after it, the tracked signatures or the whole record are dropped; on close, the
 * registered keepers forget the document. The save callbacks look records up without creating
 * them, so they do nothing for a document that has none or while the global object does not exist.
 */
#include "RizOre/Callbacks/SigLayerCallbacks.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Callbacks/ChooseSecurityHandler.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/Callbacks/Handler.h"
#include "CaughtFailure.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Callbacks/ChooseSecurityHandler.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/Settings/InstallRecord.h"
#include "RizOre/Settings/SettingsStore.h"
#include "RizOre/Fields/SigFieldState.h"
#include "RizOre/SigDict/SigningWorkflow.h"

#include "CFDF.h"
#include "CPDDoc.h"
#include "DocumentStates.h"
#include "ErrorReport.h"
#include "CQelDoc.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "SecurityHandler.h"
#include "SigLayerProcs.h"
#include "ToolkitSuites.h"

#include <TarvPrefsHFT.h>

namespace {

const char* const kSource = "RizOre_miPI";

ISigDocRecord* RecordOf(void* document) {
    CRizOreGlobal* g = RizOreGlobalIfMade();
    ISigDocTracker* tracker = g ? g->GetAppearances() : nullptr;
    return tracker && document ? tracker->FindDocRecord(static_cast<TarvPDDoc>(document), false)
                               : nullptr;
}

// The security handler a document names (its encryption dictionary's /Filter), or none.
TarvAtom DocumentHandler(TarvPDDoc document) {
    CQelDoc qel(CPDDoc(document).GetQelDoc());
    CQelObj trailer(HX_HOST_CALL(
        kSource, HostEntry<TarvQel::GetTrailerProc>(gQelHFT, TarvQel::kGetTrailer)(qel.Doc())));
    CQelObj encrypt = trailer.DictGet(QelAtom("Encrypt"));
    // A document without an encryption dictionary ends here with the null atom, which
    // LayerHasHandler takes as no handler.
    if (encrypt.GetType() != 6) return kTarvNullAtom;
    CQelObj filter = encrypt.DictGet(QelAtom("Filter"));
    return filter.GetType() == 4 ? filter.GetName() : kTarvNullAtom;
}

bool LayerHasHandler(TarvAtom name) {
    // SigHandler::Atom also answers the null atom for a handler that lacks the callback, so
    // without this test an unencrypted document would match such a handler.
    if (name == kTarvNullAtom) return false;
    for (TarvSecurityHandlerRec* r = RegisteredSecurityHandlers(); r; r = r->next)
        if (SigHandler(r).Atom("TelvorHandlerName") == name) return true;
    return false;
}

} // namespace

extern "C" void SigLayer_WillSave(void* document, void*) {
    // The host calls this through a C function pointer, so exceptions are stopped here instead of
    // unwinding into the host.
    try {
        ISigDocRecord* record = RecordOf(document);
        if (!record) return;
        CDSS* dss = record->GetDSS();
        // Save changes the document's objects, so it has to run before the host writes them out.
        if (dss && dss->IsModified()) dss->Save();
    } catch (...) {
        // The document is saved without the store's new data: the user is told why.
        ReportAtBoundary(__LINE__, kSource);
    }
}

extern "C" void SigLayer_DidSave(void* document, void*) {
    try {
        ISigDocRecord* record = RecordOf(document);
        if (!record) return;
        auto* pd = static_cast<TarvPDDoc>(document);
        int32_t revisions = 0;
        CQelDoc(CPDDoc(pd).GetQelDoc()).FindRevision(0, &revisions, nullptr);
        // With one revision the record is deleted, unless the document's /Filter names a
        // registered handler; then it stays whole, with its store, handler and engine. With three
        // revisions, say, only the tracked signatures are cleared and the record stays.
        if (revisions == 1) {
            if (!LayerHasHandler(DocumentHandler(pd)))
                RizOreGlobalIfMade()->GetAppearances()->DeleteDocRecord(pd);
        } else {
            record->ClearSignatureEntries();
        }
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "forgetting the saved document's signatures");
    }
}

namespace {

// The layer's keepers of per-document state, each forgetting a closed document on its own.
void RegisterLayerDocumentStates() {
    // A document can close while the field states or the global object do not exist, so this
    // keeper and the next test for them first.
    RegisterDocumentState("field states", [](TarvPDDoc doc) {
        if (ISigFieldStates* states = SigFieldStates()) states->Forget(doc);
    });
    RegisterDocumentState("signature records", [](TarvPDDoc doc) {
        if (CRizOreGlobal* g = RizOreGlobalIfMade()) g->GetAppearances()->DeleteDocRecord(doc);
    });
    RegisterDocumentState("appearance registry", [](TarvPDDoc doc) { DSRemoveDoc(doc); });
    RegisterDocumentState("security settings mark", &ForgetSecuritySettingsDocument);
}

} // namespace

// The static initialiser registers the keepers on the first close only; later closes go straight
// to forgetting, so no keeper is registered twice.
extern "C" void SigLayer_WillClose(void* document, void*) {
    // Every keeper, before the host may give this handle to the next document.
    static const bool registered = (RegisterLayerDocumentStates(), true);
    (void)registered;
    ForgetDocumentStates(static_cast<TarvPDDoc>(document));
}

bool SigLayerRegisterNotifications() {
    // The three registrations share one host frame, and an error reported by that frame turns the
    // result into false.
    return WithHostFrame(
        [&] {
            auto reg = HostEntry<TarvNotify::RegisterProc>(gTarvViewHFT, TarvNotify::kRegister);
            reg(56, gExtensionID, HostCallback(reinterpret_cast<TarvProc>(&SigLayer_WillSave)),
                nullptr);
            reg(33, gExtensionID, HostCallback(reinterpret_cast<TarvProc>(&SigLayer_DidSave)),
                nullptr);
            reg(77, gExtensionID, HostCallback(reinterpret_cast<TarvProc>(&SigLayer_WillClose)),
                nullptr);
            return true;
        },
        [](uint32_t) { return false; });
}

// The layer's start-up also puts the settings store behind the settings import.
bool SigLayerStart() {
    // The global object comes first; if it cannot be made, nothing else is touched. An interrupted
    // install is finished before the store is put in place, so that imports start from a settled
    // state.
    if (!CRizOreGlobal::Create()) return false;
    settings::FinishInterruptedInstall(); // what a killed settings install left
    InstallSecuritySettingsStore();
    return true;
}

bool SigLayerUnload() {
    try {
        // Reverses the order of SigLayerStart: the settings store goes before the global object. A
        // failure is logged and the unload still answers true.
        RemoveSecuritySettingsStore();
        CRizOreGlobal::Destroy();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "unloading the signature layer");
    }
    // The dialog suites were this host's: a load inside another host acquires its own.
    ResetToolkitSuites();
    return true;
}

// SigLayerStart and SigLayerUnload are handed over as pointers here, not called. The table also
// carries the same three document callbacks that SigLayerRegisterNotifications registers with the
// host.
void InstallSigLayer() {
    InstallSigLayerTables();
    SigLayerProcs procs;
    procs.start = &SigLayerStart;
    procs.unload = &SigLayerUnload;
    procs.willSave = &SigLayer_WillSave;
    procs.didSave = &SigLayer_DidSave;
    procs.willClose = &SigLayer_WillClose;
    SetSigLayerProcs(procs);
    InstallDocumentHandlerKeeper();
    SetFDFValidationHandlerChooser(&ChooseFDFValidationHandler);
}
