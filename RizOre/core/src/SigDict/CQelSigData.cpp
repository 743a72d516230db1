/*
 * Signs and validates a Qel document whose signature dictionary sits under "Sig" in the root
 * dictionary. For signing, BeginSign opens a handler operation and authenticates, then Sign or
 * SignFile creates the dictionary, hangs it in the root and has the inherited code fill it. For
 * validation, BindHandler supplies the handler and Validate records the outcome in sigInfo, from
 * which the caller's status cabinet is built. The handler, its context and the operation record
 * are shared by all these steps and cleared by Reset.
 */
#include "RizOre/SigDict/CQelSigData.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/SigDict/CQelSigData.h"
#include "CaughtFailure.h"
#include "RizOre/DSS/DSSig.h"

#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "SigUtil.h"

#include "ErrorsFile.h"

using namespace sig;

namespace {

const char* const kSource = "CQelSigData";

// Does not return, so callers may go on as if their check had passed. The error carries the line
// of this helper, not that of the caller.
[[noreturn]] void Corrupt(const ErrorDocument& doc) {
    throw general_error(doc, SigIds("IDS_ErrDataCorrupt"), kSource, __LINE__);
}

} // namespace

CQelSigData::CQelSigData() {
    texts[0].EnsureText();
    texts[1].EnsureText();
}

CQelSigData::~CQelSigData() {
    try {
        Reset(true);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "resetting the signature data");
    }
}

// The base part is reset according to full, but the operation, handler, target, mode and texts of
// this class are cleared either way. The record is replaced only after its operation has ended.
void CQelSigData::Reset(bool full) {
    CSigDict::Reset(full);
    EndHandlerOperation(call);
    call = HandlerCallRecord{};
    target = CQelObj().Value();
    handler = nullptr;
    handlerContext = nullptr;
    mode = 0;
    texts[0].MakeEmpty();
    texts[1].MakeEmpty();
}

TarvSecurityHandlerRec* CQelSigData::GetHandler(bool required) const {
    if (!handler && required) throw HxUtil::CErr(kSource, __LINE__);
    return handler;
}

// Marks the signature info as unbound before the status is built, so the caller does not see the
// result of an earlier validation.
void CQelSigData::BindHandler(TarvSecurityHandlerRec* h, void* context, CHxCab& status) {
    handler = h;
    handlerContext = context;
    SigInfo_SetUnbound(sigInfo);
    BuildSigInfo(status, handler);
}

// A dictionary found or created earlier is kept. A root without "Sig" is no error here: sigDict
// merely stays something other than a dictionary, which Load then rejects as corrupt.
void CQelSigData::Locate() {
    if (qelDoc.IsEmpty()) throw HxUtil::CErr(kSource, __LINE__);
    if (IsType(sigDict, kDict)) return;
    CQelObj root = qelDoc.GetRoot();
    if (!IsType(root, kDict)) Corrupt(ErrorDocument::FromPDDoc(document));
    if (root.DictKnown(A("Sig"))) sigDict = root.DictGet(A("Sig"));
}

// Gives the null atom when "Filter" is not a name, so a caller can tell that no handler is named.
TarvAtom CQelSigData::GetFilterAtom() {
    Locate();
    CQelObj f = Get(sigDict, "Filter");
    return IsType(f, kName) ? f.GetName() : kTarvNullAtom;
}

void CQelSigData::Load() {
    Locate();
    if (!IsType(sigDict, kDict)) Corrupt(ErrorDocument::FromPDDoc(document));
    CSigDict::Load();
}

// Stores the handler and context that Sign and SignFile use later, so it has to succeed before
// either of them. A refused operation returns false before anyone is authenticated.
bool CQelSigData::BeginSign(TarvSecurityHandlerRec* h, void* context, const CHxCab& params,
                            int32_t m, uint32_t callerWord, TarvQelObj t) {
    handler = h;
    handlerContext = context;
    if (!handler) throw HxUtil::CErr(kSource, __LINE__);
    target = t;
    mode = m;
    sigType = 1;
    int32_t begun =
        CallHandlerOperation(call, document, handler, handlerContext, kOperationSign,
                             reinterpret_cast<uintptr_t>(texts[1].Text()), uiAllowed != 0, 0);
    if (begun != 1) return false;
    SignTargetRecord record{};
    record.size = sizeof(SignTargetRecord);
    record.kind = 2;
    record.document = document;
    record.qelDoc = qelDoc.Doc();
    record.field = CQelObj().Value();
    CHxCab copy(params.Cab());
    copy.EnsureCab();
    // A callerWord of 0 stands for the default 6; 9, for example, is passed on as 9.
    return CSigDict::BeginSign(handler, handlerContext, 2, &record, callerWord ? callerWord : 6,
                               nullptr, copy, nullptr);
}

// Signs within the open document. A root that already has "Sig" is rejected, so an existing
// signature is not replaced.
void CQelSigData::Sign() {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    CQelObj root = qelDoc.GetRoot();
    if (!IsType(root, kDict) || root.DictKnown(A("Sig"))) Corrupt(doc);
    sigDict = qelDoc.NewDict(16, false);
    WriteForSigning(handler, handlerContext, nullptr);
    root.DictPut(A("Sig"), sigDict);
    // The reference is added before SignAndFill, so it is already in the dictionary when the
    // signature is made.
    AddDocMDPReference(1);
    SignAndFill(handler, handlerContext, nullptr);
}

// Signs a saved file. The same placeholder record passes through WriteForSigning, the save and
// SignAndFill, which ties the dictionary to its place in the file.
void CQelSigData::SignFile(const CHxPathName& path, const char* header) {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    CQelObj root = qelDoc.GetRoot();
    if (!IsType(root, kDict) || root.DictKnown(A("Sig"))) Corrupt(doc);
    sigDict = qelDoc.NewDict(16, true);
    PlaceholderRecord record{};
    WriteForSigning(handler, handlerContext, &record);
    root.DictPut(A("Sig"), sigDict);
    using namespace TarvTelvorFDF;
    // The save comes after the dictionary is hung in the root, so the written file contains it.
    TarvFile file = HX_HOST_CALL(kSource, TelvorPriv<SaveForSigningProc>(kSaveForSigning)(
                                              qelDoc.Doc(), path.Path(), header, &record));
    // signedFile is set only while SignAndFill runs; both ways out clear it before the file is
    // finished.
    signedFile = file;
    bool commit = false;
    try {
        SignAndFill(handler, handlerContext, &record);
        commit = true;
    } catch (...) {
        signedFile = nullptr;
        // A failed signing still has to finish the file, here with 0 instead of commit, before the
        // error goes on to the caller.
        HX_HOST_CALL(kSource, TelvorPriv<FinishSigningProc>(kFinishSigning)(file, 0));
        throw;
    }
    signedFile = nullptr;
    if (!HX_HOST_CALL(kSource, TelvorPriv<FinishSigningProc>(kFinishSigning)(file, commit)))
        throw file_error(path, SigIds("IDS_ErrFile"), kSource, __LINE__);
}

// An operation already open is reused, and a refused one returns the handler's answer. Each
// failure is first written to sigInfo and the value texts and then thrown again, so the object can
// show the outcome although status is not filled.
int32_t CQelSigData::Validate(int32_t, CHxCab& status) {
    if (!handler) throw HxUtil::CErr(kSource, __LINE__);
    if (!call.active) {
        int32_t begun = CallHandlerOperation(call, document, handler, handlerContext,
                                             kOperationValidate, 0, uiAllowed != 0, 0);
        if (begun != 1) return begun;
    }
    sigType = 1;
    sigInfo.SetAuthSig(4);
    sigInfo.SetFdf(true);
    try {
        CSigDict::Validate(handler, handlerContext);
    } catch (const validation_error& e) {
        int32_t kind = e.Status();
        SigInfo_SetByErrorKind(sigInfo, kind, e.DetailsId(), e.SupportText());
        SigInfo_BuildStatusText(sigInfo);
        BuildValueTexts(handler);
        throw;
    } catch (const asraise_error& e) {
        // Bytes that have not arrived yet get a state of their own, apart from the general trouble
        // state.
        if (e.Code() == kTarvSigErrBytesNotReady)
            SigInfo_SetBytesNotReady(sigInfo);
        else
            SigInfo_SetTrouble(sigInfo);
        SigInfo_BuildStatusText(sigInfo);
        BuildValueTexts(handler);
        throw;
    } catch (...) {
        SigInfo_SetTrouble(sigInfo);
        SigInfo_BuildStatusText(sigInfo);
        BuildValueTexts(handler);
        throw;
    }
    SigInfo_BuildStatusText(sigInfo);
    BuildValueTexts(handler);
    BuildSigInfo(status, handler);
    return 1;
}

void CQelSigData::ShowProperties(int32_t& m) {
    if (!handler) throw HxUtil::CErr(kSource, __LINE__);
    int32_t begun = CallHandlerOperation(call, document, handler, handlerContext,
                                         kOperationValidate, 0, uiAllowed != 0, 0);
    if (begun != 1) {
        m = 0; // nothing was shown: nothing to show again
        return;
    }
    // A handler with its own properties callback takes precedence, and m carries its mode in and
    // out. Otherwise the registered dialogs are used, and without any nothing is shown and m keeps
    // its value.
    if (handler->showSignatureProperties) {
        SignTargetRecord record{};
        record.size = sizeof(SignTargetRecord);
        record.document = document;
        record.qelDoc = qelDoc.Doc();
        record.field = CQelObj().Value();
        ShowHandlerProperties(handler, handlerContext, record, m);
        return;
    }
    // The layer's own properties dialog, or the signer's certificate for code 2.
    if (IDSSigDialogs* dialogs = DSSigDialogs()) dialogs->ShowDataSigProperties(*this, m);
}
