// The data-signature callbacks of the signature plug-in's handler records: a signature over a
// byte string the plug-in supplies, begun, made and validated.
#include "CSignShared.h"
#include "RizOre/SigDict/CDataSigData.h"
#include "RizOre/SigDict/CQelSigData.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"
#include "SigText.h"
#include "SigUtil.h"

#include "CFDF.h"
#include "ErrorReport.h"
#include "HostMemory.h"
#include "SecurityHandlerLookup.h"
#include "TelvorSlotProcs.h"

#include <cstddef>
#include <cstring>

using namespace sig;
using namespace csign;

namespace {

// The line comes from the caller, so the error points to the lookup that failed and not to this
// helper.
[[noreturn]] void NoHandler(TarvPDDoc doc, int line) {
    ThrowSigGeneral(ErrorDocument::FromPDDoc(doc), "IDS_ErrParameter", nullptr, kTag, line);
}

// The handler the block names: its script handler object first, then its atom; engine receives
// the handler's context.
TarvSecurityHandlerRec* Required(TarvAtom atom, void* scriptHandler, TarvPDDoc doc, void*& engine) {
    TarvSecurityHandlerRec* h = ResolveHandler(atom, scriptHandler, &engine);
    if (!h) NoHandler(doc, __LINE__);
    return h;
}

// The name and user-interface name of the handler that validates.
void PutVerifyHandler(CHxCab& r, const TarvSecurityHandlerRec* h) {
    SigHandler sh(h);
    r.PutText(
        "verifyHandlerName",
        CHxText(AtomString(sh.Atom("TelvorHandlerName")).c_str(), TextEncoding::Viewer8Bit).Text());
    r.PutText("verifyHandlerUIName", sh.Text("uiName").Text());
}

// Copies every entry of from into the caller's cabinet.
void CopyInto(const CHxCab& from, TarvCab into) {
    if (!into || from.IsEmpty()) return;
    CHxCab to = CHxCab::Borrow(into);
    int32_t n = from.NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        int16_t type = 0;
        const char* k = from.GetKeyAt(i, &type);
        if (!k) continue;
        // The key is copied because it points into the source cabinet, which is read again before
        // the key's last use.
        std::string key = k;
        switch (type) {
        case kTarvCabBool:
            to.PutBool(key.c_str(), from.GetBool(key.c_str(), false));
            break;
        case kTarvCabInt:
            to.PutInt(key.c_str(), from.GetInt(key.c_str(), 0));
            break;
        case kTarvCabText:
            to.PutText(key.c_str(), from.GetTextRef(key.c_str()));
            break;
        case kTarvCabBinary:
            to.PutBinary(key.c_str(), from.GetBinary(key.c_str()));
            break;
        case kTarvCabCab: {
            CHxCab sub = from.GetCab(key.c_str());
            // Handover gives up a wrapper's hold on its cabinet, so it is done on a second wrapper
            // and not on the one read from the source.
            CHxCab copy(sub.Cab());
            to.PutCab(key.c_str(), copy.Handover());
            break;
        }
        // Entries of other types are left out without an error.
        default:
            break;
        }
    }
}

TarvText NewText(const general_error& e) {
    CHxText t = SigErrorText(e);
    TarvText out = t.Handover();
    return out;
}

} // namespace

// Begins a signature over caller data. Only an answer of 1 passes the object out, to be finished
// and deleted by CSign_EndDataSig; after another answer or an exception it is deleted here and out
// stays null. Unusable parameters give -1 and an exception gives -2, while the remaining answers
// are those of BeginSign.
extern "C" int32_t CSign_BeginDataSig(TarvTelvorDataSigParams* p, void** out) {
    if (!p || !p->outCertificates || !p->errorText || !out) return -1;
    *out = nullptr;
    CDataSigData* data = nullptr;
    const bool interactive = p->beginInteractive > 0;
    try {
        void* engine = nullptr;
        TarvSecurityHandlerRec* h = Required(p->handlerAtom, p->scriptHandler, p->document, engine);
        data = new CDataSigData;
        data->document = p->document;
        data->uiAllowed = interactive ? 2 : 0;
        if (p->uiTexts[0]) data->callerText = CHxText(p->uiTexts[0]);
        if (p->uiTexts[1]) data->handlerText = CHxText(p->uiTexts[1]);
        data->SetKind(p->kind, p->digestAlgorithm);
        CHxCab acquire(p->acquireCab);
        acquire.EnsureCab();
        int32_t answer = data->BeginSign(h, engine, p->scriptOptions, acquire);
        // Copied before the answer is tested, so the caller gets what was gathered even when
        // signing did not begin. The other two target cabinets may be null, in which case CopyInto
        // does nothing.
        CopyInto(data->certificates, p->outCertificates);
        CopyInto(data->properties, p->outProperties);
        CopyInto(data->buildData, p->outThird);
        if (answer == 1) {
            *out = data;
            return 1;
        }
        delete data;
        return answer;
    } catch (...) {
        general_error e = Wrap("IDS_ERR_SIG_SIGN", p->document, __LINE__);
        if (interactive)
            Alert(e, p->document);
        else
            *p->errorText = NewText(e);
        // Still null when the handler lookup failed, which delete accepts.
        delete data;
        return -2;
    }
}

// Finishes and consumes the object from CSign_BeginDataSig: past the null test it is deleted on
// each path, so the pointer must not be used again. Without an output block or data nothing is
// signed and the answer is 0, which lets a caller drop a begun signature.
extern "C" int32_t CSign_EndDataSig(void* object, TarvTelvorDataSigOutput* o) {
    auto* data = static_cast<CDataSigData*>(object);
    if (!data) return -1;
    try {
        int32_t answer = 0;
        if (o && o->data && o->length) {
            answer = data->SignData(o->data, o->length) ? 1 : 0;
            HxUtil::CMemBlob value = data->OutputValue();
            // The value ends with this block, so the caller gets a copy. At least one byte is
            // allocated: an empty value yields a real pointer with a length of 0.
            auto* copy = static_cast<uint8_t*>(MemAllocOrThrow(value.Size() ? value.Size() : 1));
            std::memcpy(copy, value.Data(), value.Size());
            o->value = copy;
            o->valueLength = value.Size();
        }
        delete data;
        return answer;
    } catch (...) {
        general_error e = Wrap("IDS_ERR_SIG_SIGN", nullptr, __LINE__);
        // This call receives no interactive flag; uiAllowed still holds the 2 or 0 chosen at the
        // beginning. Without an output block the alert is the only way left to tell the error.
        if (data->uiAllowed < 1 && o)
            o->errorText = NewText(e);
        else
            Alert(e, nullptr);
        delete data;
        return -2;
    }
}

// Answers 1 once the validation has run, whatever it found; the verdict itself is in the results
// cabinet.
extern "C" int32_t CSign_ValidateDataSig(TarvTelvorDataSigParams* p, TarvCab results) {
    if (!p || !results) return -2;
    CHxCab r = CHxCab::Borrow(results);
    const bool interactive = p->validateInteractive > 0;
    try {
        // Entries of an earlier run go first, and the status is set before the steps that can
        // throw, so the cabinet holds one even when validation breaks off.
        r.MakeEmpty(false);
        r.PutInt("status", 1);
        CDataSigData data;
        data.document = p->document;
        data.uiAllowed = interactive ? 2 : 0;
        void* engine = nullptr;
        TarvSecurityHandlerRec* h = Required(p->handlerAtom, p->scriptHandler, p->document, engine);
        PutVerifyHandler(r, h);
        if (p->handlerAtom != kTarvNullAtom) {
            r.PutText("handlerName",
                      CHxText(AtomString(p->handlerAtom).c_str(), TextEncoding::Viewer8Bit).Text());
            // The handler of the atom, which a script's handler object may have overruled.
            if (TarvSecurityHandlerRec* named = ResolveHandler(p->handlerAtom);
                named && named->getTextProperty)
                r.PutText("handlerUIName", SigHandler(named).Text("uiName").Text());
        }
        HxUtil::CMemBlob value(HxUtil::CConstMem(p->value, p->valueLength));
        data.SetKind(p->kind, p->digestAlgorithm);
        // For kind 1 the value is wrapped first; for other kinds it is used as the caller gave it.
        data.signatureValue = p->kind == 1 ? WrapOctetString(value) : value;
        data.certificates = CHxCab(p->certificates);
        data.SetHandler(h, engine, r);
        data.Validate(p->data, p->dataLength, r);
        // The caller's own check has the last word, but only against the signature: 0 turns the
        // status to 2 and the digest to false, and another answer changes nothing. The status text
        // is rebuilt because it would otherwise describe the earlier digest result.
        if (p->check && p->check(p->checkData) == 0) {
            r.PutInt("status", 2);
            data.sigInfo.SetDigest(kSigValFalse);
            SigInfo_BuildStatusText(data.sigInfo);
        }
        if (interactive) data.ShowProperties();
        return 1;
    } catch (...) {
        return CSign_FailWithStatusText(p->document, interactive, &r, __LINE__);
    }
}

// Signature dictionaries of object-layer documents (the catalogue's "Sig"), signed and
// validated by name of the document rather than of a field.
extern "C" int32_t CSign_SignSigDict(TarvTelvorSigDictParams* p) {
    if (!p) return -2;
    try {
        void* engine = nullptr;
        TarvSecurityHandlerRec* h = Required(p->handlerAtom, p->scriptHandler, p->document, engine);
        CQelSigData sig;
        sig.document = p->document;
        sig.qelDoc = CQelDoc(p->qelDoc);
        sig.uiAllowed = p->setup[0] ? 2 : 0;
        // The signValue field carries a cabinet of parameters in this call, hence the cast.
        CHxCab params(reinterpret_cast<TarvCab>(p->signValue));
        params.EnsureCab();
        // Signing that does not begin answers 0 without an error text, which sets it apart from
        // the -2 of an exception.
        if (!sig.BeginSign(h, engine, params, static_cast<int32_t>(p->values[0]), 0, TarvQelObj{}))
            return 0;
        sig.Sign();
        return 1;
    } catch (...) {
        general_error e = Wrap("IDS_ERR_SIG_SIGN", nullptr, __LINE__);
        if (p->setup[0] == 0)
            p->errorText = NewText(e);
        else
            Alert(e, nullptr);
        return -2;
    }
}

// Unlike CSign_ValidateDataSig, this does not empty the results cabinet first, because the caller
// may have put the starting mode for the properties in it.
extern "C" int32_t CSign_Validate(TarvTelvorSigDictParams* p, TarvCab results) {
    if (!p || !results) return -1;
    CHxCab r = CHxCab::Borrow(results);
    const bool interactive = p->setup[0] > 0;
    try {
        r.PutInt("status", 1);
        CQelSigData sig;
        sig.document = p->document;
        sig.qelDoc = CQelDoc(p->qelDoc);
        sig.uiAllowed = interactive ? 2 : 0;
        // A caller may pass a shorter block, so the file is read only when the stated size covers
        // the whole field. If it began at offset 96 and took 8 bytes, the size would have to be at
        // least 104.
        if (p->size >= offsetof(TarvTelvorSigDictParams, file) + sizeof p->file)
            sig.signedFile = p->file;
        void* engine = nullptr;
        TarvSecurityHandlerRec* h = ResolveHandler(p->handlerAtom, p->scriptHandler, &engine);
        // With no handler named by the caller, the signature's own filter decides. The document
        // fields have to be set before this, since the filter is asked of the signature object.
        if (!h) h = ResolveHandler(sig.GetFilterAtom(), nullptr, &engine);
        if (!h) NoHandler(p->document, __LINE__);
        PutVerifyHandler(r, h);
        sig.Load();
        sig.BindHandler(h, engine, r);
        // An FDF's import dialog hands in the properties' starting mode and reads the answer.
        const bool answers = r.HasKey(CFDF::kPropertiesAnswerKey);
        int32_t mode = answers ? r.GetInt(CFDF::kPropertiesAnswerKey, 0)
                               : static_cast<int32_t>(p->values[0]);
        // Until the properties were shown to the end, the answer is "done".
        if (answers) r.PutInt(CFDF::kPropertiesAnswerKey, 0);
        sig.Validate(static_cast<int32_t>(p->values[0]), r);
        // Stored before the dialog opens, so the caller has the icon state and text even if the
        // dialog fails.
        r.PutInt("ORVQ:sigIconState", sig.sigInfo.SigIconState());
        CHxText statusText = SigInfo_GetStatusText(sig.sigInfo, h, 5, 0);
        if (statusText.Text()) r.PutText("ORVQ:sigStatusText", statusText.Text());
        if (interactive) sig.ShowProperties(mode);
        // Reached only when nothing threw; otherwise the 0 stored earlier remains the answer.
        if (answers) r.PutInt(CFDF::kPropertiesAnswerKey, mode);
        return 1;
    } catch (...) {
        return CSign_FailWithStatusText(p->document, p->setup[0] != 0, &r, __LINE__);
    }
}
