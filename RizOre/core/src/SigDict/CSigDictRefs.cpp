// Signature references: created, digested and completed by the signature plug-in, which
// owns the transforms; found here by transform method.
#include "RizOre/SigDict/CSigDict.h"
#include "RizOre/SigDict/SigErrors.h"
#include "SigUtil.h"

using namespace sig;

namespace {

const char* const kSource = "CSigDict";

[[noreturn]] void ThrowAnswer(const ErrorDocument& doc, const char* id, const CHxText& text) {
    ThrowSigGeneral(doc, id, text, kSource, __LINE__);
}

} // namespace

void CSigDict::AddReference(TarvAtom method, const CQelObj& argument) {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    CQelObj params = qelDoc.NewDict(4, false);
    ReferenceRequest request{};
    request.size = sizeof(ReferenceRequest);
    request.qelDoc = qelDoc.Doc();
    request.params = params.Value();
    request.sigDict = sigDict.Value();
    request.method = method;
    request.argument = argument.Value();
    CHxText text;
    text.EnsureText();
    ReferenceAnswer answer{0, 0, text.Text()};
    TarvQelObj reference = CQelObj().Value();
    int32_t result = HX_HOST_CALL(kSource, [&] {
        int32_t r = Telvor<TarvTelvor::CreateTransformProc>(TarvTelvor::kCreateTransform)(&request,
                                                                                          &answer);
        if (r == 1)
            r = Telvor<TarvTelvor::CreateReferenceProc>(TarvTelvor::kCreateReference)(
                method, sigDict.Value(), &reference);
        if (r == 1 && method == A("Identity"))
            r = Telvor<TarvTelvor::DigestReferenceProc>(TarvTelvor::kDigestReference)(
                method, sigDict.Value(), reference, &answer);
        return r;
    }());
    if (result == -2 && answer.kind == 1) ThrowAnswer(doc, "IDS_ErrSignVerifyMissingPlugin", text);
    if (result != 1) ThrowAnswer(doc, "IDS_ErrGeneral", text);
    CQelObj refs = Get(sigDict, "Reference");
    if (!IsType(refs, kArray)) {
        refs = qelDoc.NewArray(1, false);
        sigDict.DictPut(A("Reference"), refs);
    }
    refs.ArrayPut(refs.ArrayLength(), CQelObj(reference));
}

void CSigDict::AddFieldMDPReference(const CQelObj& lock) {
    if (signedObject != 1) return;
    AddReference(A("FieldMDP"), lock);
}

void CSigDict::AddDocMDPReference(int32_t level) {
    if (level == 0 || (signedObject != 1 && signedObject != 2)) return;
    AddReference(A(signedObject == 1 ? "DocMDP" : "Identity"), qelDoc.NewInteger(level, false));
}

void CSigDict::DigestReferences() {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    CQelObj refs = Get(sigDict, "Reference");
    if (!IsType(refs, kArray)) return;
    int32_t n = refs.ArrayLength();
    for (int32_t i = 0; i < n; ++i) {
        CQelObj ref = refs.ArrayGet(i);
        CQelObj method = Get(ref, "TransformMethod");
        if (!IsName(method, "FieldMDP") && !IsName(method, "DocMDP")) continue;
        CHxText text;
        text.EnsureText();
        ReferenceAnswer answer{0, 0, text.Text()};
        int32_t r = HX_HOST_CALL(
            kSource, Telvor<TarvTelvor::DigestReferenceProc>(TarvTelvor::kDigestReference)(
                         method.GetName(), sigDict.Value(), ref.Value(), &answer));
        if (r != 1) ThrowSigText(doc, text, kSource, __LINE__);
    }
}

void CSigDict::FinishReferences() {
    CQelObj refs = Get(sigDict, "Reference");
    if (!IsType(sigDict, kDict) || !IsType(refs, kArray)) return;
    int32_t n = refs.ArrayLength();
    for (int32_t i = 0; i < n; ++i) {
        CQelObj ref = refs.ArrayGet(i);
        CQelObj method = Get(ref, "TransformMethod");
        TarvAtom m = IsType(method, kName) ? method.GetName() : kTarvNullAtom;
        int32_t r = HX_HOST_CALL(
            kSource, Telvor<TarvTelvor::FinishReferenceProc>(TarvTelvor::kFinishReference)(
                         m, sigDict.Value(), ref.Value()));
        if (r != 1) throw HxUtil::CErr(kSource, __LINE__);
    }
}
