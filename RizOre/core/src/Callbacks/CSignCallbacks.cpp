// The field callbacks of the signature plug-in's handler records.
#include "RizOre/Callbacks/CSignCallbacks.h"

#include "CSignShared.h"
#include "RizOre/SigDict/CSigData.h"
#include "RizOre/Fields/CSigField.h"
#include "RizOre/DSS/DSSigFieldStates.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "CaughtFailure.h"
#include "SigText.h"
#include "SigUtil.h"

#include "AlertRecord.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "SecurityHandlerLookup.h"
#include "TelvorSlotProcs.h"

#include <TarvKsHFT.h>
#include <TarvTelvorCallbacks.h>
#include <TarvViewDocHFT.h>

using namespace sig;
using namespace csign;

namespace {

const char* const kSource = "CSign";

// The note after an interactive signing: an information alert, its answer kept under the key.
constexpr const char* kSignDoneKey = "qvkline:signDone";
constexpr int32_t kAlertNote = 3;

// PKI cancel codes: a failure the user chose, never reported.
constexpr uint32_t kCancelCodes[] = {0x30000004, 0x10000014};

// Stores the wrapped error's text in the object when it is not interactive, else alerts.
void StoreOrAlert(const general_error& e, CBaseSigData* data, TarvPDDoc doc) {
    // A null object counts as interactive, so callers that pass nullptr always get the alert.
    if (data && !data->IsInteractive()) {
        data->errorText = ChainText(e);
        return;
    }
    Alert(e, doc);
}

// True when the exception being handled is a user's cancel.
bool IsCancel() {
    // Rethrows the exception in flight to look at its type, so this may only be called from inside
    // a catch block; with no exception in flight the bare throw would end the program.
    try {
        throw;
    } catch (const HxUtil::ChainedException& e) {
        // The code is taken from the innermost exception, so a cancel is still recognised after
        // outer layers have chained their own errors around it.
        auto* s = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
        if (!s) return false;
        for (uint32_t c : kCancelCodes)
            if (s->Code() == c) return true;
        return false;
    } catch (...) {
        return false;
    }
}

// Failures are logged and go no further, so a refresh cannot change the answer of the callback
// that asked for it. Without an installed state table it does nothing.
void RefreshAfterSign(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, int32_t mode) {
    try {
        if (ISigFieldStates* t = SigFieldStates())
            t->RefreshAfterSign(doc, CQelObj(field), CQelObj(widget), mode);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "refreshing the field after signing");
    }
}

// Reports the exception being handled with the document; never throws.
void Report(TarvPDDoc doc, int32_t line) {
    try {
        CQvkError::Report(line, kTag, doc);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "reporting an error");
    }
}

// The answer of a begun signing once the document's view is asked: a window that shows an
// embedded document other than this one in front answers 1.
int32_t ShownElsewhere(TarvPDDoc doc, int32_t result) {
    auto view = HX_HOST_CALL(
        kTag, HostEntry<TarvViewDoc::ViewerDocProc>(gTarvViewHFT, TarvViewDoc::kViewerDoc)(doc));
    // Without a view there is no window to compare with, and the given answer stands.
    if (!view) return result;
    const bool embedded = HX_HOST_CALL(kTag, HostEntry<TarvViewDocShown::ShowsEmbeddedProc>(
                                                 gTarvViewUserInterfaceHFT,
                                                 TarvViewDocShown::kShowsEmbedded)(view)) != 0;
    // An answer of 2 drops to 1 here when another document is in front. The shown document is
    // asked for only once the view is known to show an embedded one.
    if (embedded && HX_HOST_CALL(kTag, HostEntry<TarvViewDocShown::ShownDocumentProc>(
                                           gTarvViewUserInterfaceHFT,
                                           TarvViewDocShown::kShownDocument)(view)) != doc)
        return 1;
    return result;
}

// The note that the document was signed, over the document's window, until the user ticks
// not to see it again.
void SigningDoneNote(TarvPDDoc doc) {
    TarvWyDoc view = HX_HOST_CALL(
        kTag, HostEntry<TarvViewDoc::ViewerDocProc>(gTarvViewHFT, TarvViewDoc::kViewerDoc)(doc));
    // A document without a view gives a null parent, and the note is still requested.
    TarvUiWindow parent =
        view ? HX_HOST_CALL(kTag, HostEntry<TarvUiView::WindowOfDocumentProc>(
                                      gTarvViewHFT, TarvUiView::kWindowOfDocument)(view))
             : nullptr;
    QuickOKAlertFromID(parent, static_cast<int32_t>(SigIds("IDS_SIGNING_DONE")), kSignDoneKey,
                       kAlertNote, 0);
}

// Erases a callback's type so that functions with different parameters fit in one table. The cast
// checks nothing, so each row in InstallCSignCallbacks has to pair a slot with a function of the
// signature its callers use.
TarvProc P(auto f) {
    return reinterpret_cast<TarvProc>(f);
}

} // namespace

// Resolves the handler first, then asks the state table for the field's state with that handler
// and its engine. With required false a missing handler does not stop the lookup, and null is a
// normal answer that callers test for. With required true a missing handler throws, and so does a
// state that the table cannot give.
SigFieldState* CSign_GetFieldState(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                   TarvAtom atom, void* scriptHandler, bool required) {
    void* engine = nullptr;
    TarvSecurityHandlerRec* handler = ResolveHandler(atom, scriptHandler, &engine);
    if (required && !handler) throw HxUtil::CErr(kSource, __LINE__);
    ISigFieldStates* table = SigFieldStates();
    if (!table) return nullptr;
    SigFieldState* state =
        table->Get(doc, CQelObj(field), CQelObj(widget), handler, engine, required && handler);
    if (required && !state)
        ThrowSigGeneral(ErrorDocument::FromPDDoc(doc), "IDS_ErrSigCache", nullptr, kTag, __LINE__);
    return state;
}

// Creates the signing object and hands it to the plug-in through out, answering 0 when signing did
// not begin and 1 or 2 when it did. The object is stored in out before its BeginSign runs and is
// not deleted here on failure, so the caller can still read its text with CSign_GetErrorText and
// has to release it with CSign_FreeSigData.
extern "C" int32_t CSign_BeginSign(TarvTelvorSignParams* p, void** out) {
    if (!p || !p->document || !out) return 0;
    *out = nullptr;
    // Declared outside the try block so that the handler below can store the error text in an
    // object that was already made.
    CSigData* data = nullptr;
    try {
        RefreshAfterSign(p->document, p->field, p->widget, 0);
        void* engine = nullptr;
        TarvSecurityHandlerRec* handler =
            ResolveHandler(p->handlerAtom, p->scriptHandler, &engine);
        if (!handler) throw HxUtil::CErr(kSource, __LINE__);
        // The pointer goes out converted to CBaseSigData because the later callbacks cast the
        // untyped pointer back to exactly that type; storing the derived pointer unconverted could
        // give them a different address.
        data = new CSigData(p->document, CQelObj(p->field), CQelObj(p->widget));
        *out = static_cast<CBaseSigData*>(data);
        data->SetInteractive(p->interactive ? 1 : 0);
        if (!data->BeginSign(handler, engine, p->scriptOptions, p->callerObject, p))
            return 0;
        // A nonzero preparation result gives 2 and a zero one gives 1, before the document's view
        // has its say.
        return ShownElsewhere(p->document, data->GetPreparationResult() ? 2 : 1);
    } catch (...) {
        general_error e = Wrap("IDS_ERR_SIG_CREATION", p->document, __LINE__);
        // The caller's flag is used rather than the object's, since the failure may have come
        // before SetInteractive ran. Without an object there is nowhere to keep the text, so the
        // alert is used.
        if (data && !p->interactive)
            data->errorText = ChainText(e);
        else
            StoreOrAlert(e, nullptr, p->document);
        return 0;
    }
}

// Binds the signing object to the field, hands out its placeholders and builds the signature
// dictionary. A nonzero result of BuildSigDict is returned as it is, without a refresh; a zero
// result or a failure refreshes the field and answers 0.
extern "C" int32_t CSign_PrepareSigDict(TarvPDDoc doc, void* sigData, TarvQelObj field,
                                        TarvQelObj widget, void** object, int32_t* kind) {
    if (!doc) return 0;
    auto* data = static_cast<CBaseSigData*>(sigData);
    try {
        if (!data) throw HxUtil::CErr(kSource, __LINE__);
        data->Bind(doc, CQelObj(field), CQelObj(widget));
        // CSign_EndSign compares this address and kind with what it is given, so the caller has to
        // pass both back unchanged together with the same signing object.
        if (object) *object = &data->placeholders;
        if (kind) *kind = kTarvTelvorPlaceholderKind;
        int32_t r = data->BuildSigDict();
        if (r) return r;
    } catch (...) {
        StoreOrAlert(Wrap("IDS_ERR_SIG_CREATION", doc, __LINE__), data, doc);
    }
    RefreshAfterSign(doc, field, widget, 0);
    return 0;
}

// Completes what CSign_PrepareSigDict set up on the same object: signs the digest, tells the state
// table, passes the new signature to the field's state, and last ends the session or shows the
// note. As in the preparation, a nonzero result skips the refresh, while zero or a failure
// refreshes the field and answers 0.
extern "C" int32_t CSign_EndSign(TarvPDDoc doc, void* sigData, TarvQelObj field, TarvQelObj widget,
                                 void* object, int32_t kind) {
    if (!doc) return 0;
    auto* data = static_cast<CBaseSigData*>(sigData);
    try {
        if (!data) throw HxUtil::CErr(kSource, __LINE__);
        data->Bind(doc, CQelObj(field), CQelObj(widget));
        // Accepts only the placeholders of this very object. Another address or kind means that
        // the call does not belong to its preparation, and it is refused before anything is
        // signed.
        if (object != &data->placeholders || kind != kTarvTelvorPlaceholderKind)
            throw HxUtil::CErr(kSource, __LINE__);
        int32_t r = data->SignDigest();
        ISigFieldStates* table = SigFieldStates();
        if (!table) throw HxUtil::CErr(kSource, __LINE__);
        table->AfterSigning(doc);
        // A signature without a widget has no field state to update. For the others the state is
        // fetched with the handler and engine kept in the object, not resolved again, so that
        // state and signature agree on the handler.
        if (!data->HasNoWidget()) {
            SigFieldState* state =
                table->Get(doc, CQelObj(field), CQelObj(widget), data->handler, data->engine, true);
            if (!state) throw HxUtil::CErr(kSource, __LINE__);
            // The field wrapper is a member reached through CSigData, so signing objects of
            // another type leave the state as it was fetched.
            if (auto* sd = dynamic_cast<CSigData*>(data)) state->TakeNewSignature(sd->fieldWrapper);
        }
        if (data->IsInteractive()) {
            // An end-sign callback takes the place of the built-in note; the user gets one or the
            // other, and a signing that is not interactive gets neither.
            if (data->HasEndSignCallback())
                data->EndSignSession();
            else
                SigningDoneNote(doc);
        }
        if (r) return r;
    } catch (...) {
        // Every failure but the user's cancel is told: only the cancel ends quietly.
        if (!IsCancel()) StoreOrAlert(Wrap("IDS_ERR_SIG_CREATION", doc, __LINE__), data, doc);
    }
    RefreshAfterSign(doc, field, widget, 0);
    return 0;
}

// Ends the life of the object that CSign_BeginSign handed out; null is accepted, since deleting
// null does nothing. Exceptions are caught because this is called through a C interface, where the
// caller cannot handle them.
extern "C" void CSign_FreeSigData(void* sigData) {
    try {
        delete static_cast<CBaseSigData*>(sigData);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "freeing the signature data");
    }
}

// The text stays with the signing object, unlike the one from CSign_GetStatusText, so it has to be
// used before CSign_FreeSigData. Null means that no error was stored.
extern "C" TarvText CSign_GetErrorText(void* sigData) {
    auto* data = static_cast<CBaseSigData*>(sigData);
    return data && !data->errorText.IsEmpty() ? data->errorText.Text() : nullptr;
}

// Answers 1 whenever there is no status to report: no document, no state, a status that is not
// shown, or a failure. Otherwise the state's own validity is returned.
extern "C" int32_t CSign_GetValidity(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget) {
    if (!doc) return 1;
    try {
        SigFieldState* s = CSign_GetFieldState(doc, field, widget, kTarvNullAtom, nullptr, false);
        if (!s || !s->statusShown) return 1;
        return s->Validity();
    } catch (...) {
        return 1;
    }
}

// A field without a state has nothing to hide and ends quietly; only an exception is reported.
// CSign_RefreshStatus follows the same pattern.
extern "C" void CSign_HideStatus(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget) {
    if (!doc) return;
    try {
        if (SigFieldState* s =
                CSign_GetFieldState(doc, field, widget, kTarvNullAtom, nullptr, false))
            s->HideStatus();
    } catch (...) {
        Report(doc, __LINE__);
    }
}

extern "C" void CSign_RefreshStatus(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget) {
    if (!doc) return;
    try {
        if (SigFieldState* s =
                CSign_GetFieldState(doc, field, widget, kTarvNullAtom, nullptr, false))
            s->RefreshStatus();
    } catch (...) {
        Report(doc, __LINE__);
    }
}

extern "C" void CSign_RefreshAppearance(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                        int32_t quiet) {
    if (!doc) return;
    try {
        // Both objects have to be dictionaries before the table sees them, so a field without a
        // proper widget is passed over without an error. The mode is 1 here, where the signing
        // callbacks pass 0.
        if (CQelObj(field).GetType() == kDict && CQelObj(widget).GetType() == kDict &&
            SigFieldStates())
            SigFieldStates()->RefreshAfterSign(doc, CQelObj(field), CQelObj(widget), 1);
    } catch (...) {
        if (!quiet) Report(doc, __LINE__);
    }
}

// Tries up to three sources in order and hands over the first text that is not empty: the
// handler's status, the detail lines of a validated state, and last a composed "unknown" text. The
// text is released from its wrapper by Handover, so it outlives this call and belongs to the
// caller.
extern "C" TarvText CSign_GetStatusText(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                        int32_t quiet) {
    if (!doc) return nullptr;
    try {
        SigFieldState* s = CSign_GetFieldState(doc, field, widget, kTarvNullAtom, nullptr, false);
        // The handler's own text, when it has one; else the detail lines of the state.
        if (s && s->handler && s->handler->getIDTexts) {
            std::unique_ptr<CDSSig> made;
            CHxText t = SigFieldStateController(*s, made).GetHandlerStatus();
            if (t.Text() && !t.IsEmpty()) {
                TarvText out = t.Handover();
                return out;
            }
        }
        if (s && s->validated) {
            CHxText t = SigInfo_GetDetailText(s->sigInfo, s->handler);
            if (!t.IsEmpty()) {
                TarvText out = t.Handover();
                return out;
            }
        }
        // A field without a state still gets the "unknown" text, composed from a blank SigInfo.
        SigInfo none;
        SigInfo& info = s ? s->sigInfo : none;
        CHxText unknown = SigInfo_ReasonText(info, SigIds("IDS_SigValModDSAVUnknown"), false);
        unknown.ReplaceToken("%sDATA%", SigInfo_DataText(info));
        TarvText out = unknown.Handover();
        return out;
    } catch (...) {
        if (!quiet) Report(doc, __LINE__);
        return nullptr;
    }
}

// Validates the field and answers its validity, or 1 after a failure. The follow-up that
// validation asks for runs after the try block, so an error in a dialog cannot replace the answer
// already worked out.
extern "C" int32_t CSign_ValidateField(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                       TarvAtom atom, void* scriptHandler, int32_t interactive) {
    if (!doc) return 1;
    int32_t followUp = 0;
    int32_t answer = 1;
    SigFieldState* state = nullptr;
    try {
        state = CSign_GetFieldState(doc, field, widget, atom, scriptHandler, true);
        // The earlier error is cleared from both places where it is kept, so a text found
        // afterwards belongs to this run.
        state->results.RemoveKey("ErrorText");
        state->errorText.MakeEmpty();
        state->Validate(interactive != 0, followUp);
        answer = state->Validity();
    } catch (...) {
        general_error e = Wrap("IDS_ErrContextSigValidate", doc, __LINE__);
        if (state) {
            state->errorText = ChainText(e);
            // The cabinet may not exist yet when validation fails early, so it is created before
            // the text goes in. It is the same cabinet that CSign_GetStateCab returns, which is
            // how a caller can read the error.
            state->results.EnsureCab();
            state->results.PutText("ErrorText", state->errorText.Text());
        }
        // The null object forces the alert; the text for later readers is already in the state.
        if (interactive) StoreOrAlert(e, nullptr, doc);
        answer = 1;
    }
    // A follow-up of 1 enters the action loop of CSign_RunFollowUp. A follow-up of 2 is kept out
    // of it, because there action 2 would show the properties step instead of the signer's
    // certificate.
    if (followUp == 1) CSign_RunFollowUp(doc, field, widget, atom, scriptHandler, followUp);
    if (followUp == 2 && state) {
        // The signer's certificate, whatever properties dialog the handler has.
        try {
            std::unique_ptr<CDSSig> made;
            SigFieldStateController(*state, made).ShowSignerCertificate();
        } catch (...) {
            Report(doc, __LINE__);
        }
    }
    return answer;
}

// Works as a small state machine over action, running while it is 1, 2 or 3. Starting at 1, for
// example, the properties step may set 3, which opens the host's field properties and ends the
// loop; a step that sets 0 ends it at once.
extern "C" void CSign_RunFollowUp(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, TarvAtom atom,
                                  void* scriptHandler, int32_t action) {
    if (!doc) return;
    try {
        SigFieldState* state = CSign_GetFieldState(doc, field, widget, atom, scriptHandler, true);
        const TarvSecurityHandlerRec* h = state->handler;
        std::unique_ptr<CDSSig> controller;
        const bool inViewer =
            HX_HOST_CALL(kTag, HostEntry<TarvTelvorField::PropertiesShownProc>(
                                   gTarvViewHFT, TarvTelvorField::kPropertiesShown)()) != 0;
        while (action == 1 || action == 2 || action == 3) {
            if (action == 3) {
                HX_HOST_CALL(kTag, Telvor<TarvTelvorField::ShowFieldPropertiesProc>(
                                       TarvTelvorField::kShowFieldProperties)(doc, field));
                break;
            }
            // The properties step (the handler's, else the layer's own dialogs) names the
            // next action.
            if (!h) break;
            // The step receives the address of action and has to change it to move on; if the
            // value stays 1 or 2, the same step is shown again.
            SigFieldStateController(*state, controller).ShowProperties(&action, inViewer ? 1 : 0);
        }
    } catch (...) {
        Report(doc, __LINE__);
    }
}

// Reads the field in the document instead of asking the state table. A field counts as signed when
// its loaded signature entry is a dictionary, which says nothing about whether the signature is
// valid; a failure answers 0.
extern "C" int32_t CSign_IsSigned(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, TarvAtom) {
    if (!doc) return 0;
    try {
        CSigField f;
        f.document = doc;
        f.Attach(CQelObj(field), CQelObj(widget));
        f.LoadSigDict(false);
        return f.sigDict.GetType() == kDict ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" void CSign_ShowStatus(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, int32_t mode,
                                 int32_t interactive) {
    if (!doc) return;
    try {
        if (SigFieldState* s =
                CSign_GetFieldState(doc, field, widget, kTarvNullAtom, nullptr, false))
            s->ShowStatus(mode);
    } catch (...) {
        // The error is told only to an interactive caller, whereas CSign_HideStatus and
        // CSign_RefreshStatus report it in each case.
        if (interactive) Report(doc, __LINE__);
    }
}

namespace {

// Shared body of the seed value export and import. The direction picks the script object: an
// import reads from arguments, an export writes into object. It answers 1 when the transfer went
// through and 0 otherwise, after reporting any exception.
int32_t SeedValueCall(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, void* object,
                      void* arguments, bool import) {
    if (!doc || !object) return 0;
    try {
        CSigField f;
        f.document = doc;
        f.Attach(CQelObj(field), CQelObj(widget));
        std::unique_ptr<IScriptValue> value = AccessScriptValue(import ? arguments : object);
        if (!value) throw HxUtil::CErr(kSource, __LINE__);
        if (import)
            f.ImportSeedValue(*value);
        else
            f.ExportSeedValue(*value);
        return 1;
    } catch (...) {
        Report(doc, __LINE__);
        return 0;
    }
}

} // namespace

extern "C" int32_t CSign_ExportSeedValue(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                         void* object, void* arguments) {
    return SeedValueCall(doc, field, widget, object, arguments, false);
}

extern "C" int32_t CSign_ImportSeedValue(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                         void* object, void* arguments) {
    return SeedValueCall(doc, field, widget, object, arguments, true);
}

// Kind 2 is allowed without asking a handler. Kind 0 asks the handler's "signAuthor" property and
// kind 1 its "signVisible"; other kinds are refused, as is a handler that offers no boolean
// properties.
extern "C" TarvBool32 CSign_CanSign(TarvAtom atom, int32_t kind) {
    if (kind == 2) return 1;
    if (kind != 0 && kind != 1) return 0;
    try {
        TarvSecurityHandlerRec* h = ResolveHandler(atom, nullptr);
        if (!h || !h->getBoolProperty) return 0;
        auto prop = TarvCallbackProc<TarvHandlerBoolPropertyProc>(h->getBoolProperty);
        return prop(nullptr, kind == 1 ? "signVisible" : "signAuthor", 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Returns the state's own cabinet rather than a copy, so the caller sees what validation stores
// there and must not treat it as its own. The cabinet is created when absent, so that a field with
// a state but no results yet gives an empty cabinet.
extern "C" TarvCab CSign_GetStateCab(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget) {
    if (!doc) return nullptr;
    try {
        SigFieldState* s = CSign_GetFieldState(doc, field, widget, kTarvNullAtom, nullptr, false);
        if (!s) return nullptr;
        s->results.EnsureCab();
        return s->results.Cab();
    } catch (...) {
        return nullptr;
    }
}

extern "C" void CSign_SetSignatureInfo(TarvPDDoc, TarvQelObj, TarvQelObj, uintptr_t,
                                       TarvKsObject); // CSignScriptInfo.cpp

// Connects the slots of the handler record with the functions that serve them. A slot is named by
// member pointer, so a new callback needs a row here besides its function, or its slot is not set
// by this call.
void InstallCSignCallbacks() {
    using R = TarvTelvorHandlerRec;
    const std::pair<TarvCallback R::*, TarvProc> procs[] = {
        {&R::beginSign, P(&CSign_BeginSign)},
        {&R::prepareSigDict, P(&CSign_PrepareSigDict)},
        {&R::endSign, P(&CSign_EndSign)},
        {&R::freeSigData, P(&CSign_FreeSigData)},
        {&R::getErrorText, P(&CSign_GetErrorText)},
        {&R::getValidity, P(&CSign_GetValidity)},
        {&R::hideStatus, P(&CSign_HideStatus)},
        {&R::refreshStatus, P(&CSign_RefreshStatus)},
        {&R::refreshAppearance, P(&CSign_RefreshAppearance)},
        {&R::getStatusText, P(&CSign_GetStatusText)},
        {&R::validateField, P(&CSign_ValidateField)},
        {&R::runFollowUp, P(&CSign_RunFollowUp)},
        {&R::isSigned, P(&CSign_IsSigned)},
        {&R::showStatus, P(&CSign_ShowStatus)},
        {&R::canSign, P(&CSign_CanSign)},
        {&R::getStateCab, P(&CSign_GetStateCab)},
        {&R::isSignedByMyID, P(&CSign_IsSignedByMyID)},
        {&R::exportSeedValue, P(&CSign_ExportSeedValue)},
        {&R::importSeedValue, P(&CSign_ImportSeedValue)},
        {&R::signSigDict, P(&CSign_SignSigDict)},
        {&R::validate, P(&CSign_Validate)},
        {&R::beginDataSig, P(&CSign_BeginDataSig)},
        {&R::endDataSig, P(&CSign_EndDataSig)},
        {&R::validateDataSig, P(&CSign_ValidateDataSig)},
        {&R::setSignatureInfo, P(&CSign_SetSignatureInfo)},
    };
    for (auto& [slot, proc] : procs)
        SetTelvorSlotProc(slot, proc);
    // The default table is set only when none is there, so a table installed earlier stays in use
    // and a repeated call does not replace it.
    if (!SigFieldStates()) SetSigFieldStates(&DefaultSigFieldStates());
}
