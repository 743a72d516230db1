// The signature plug-in's sign and validate runs through a handler record's callbacks, with a
// scripted record: the order of the calls, the object and kind the end is handed back, the
// file replaced only when the end answered non-zero (qpdf judges it), the signing object freed
// once whatever happened, and a non-interactive failure's reason fetched from the object.
#include "PdfTestSupport.h"

#include "pdf/entries/QelHandles.h"
#include "sig/SigningSave.h"
#include "sig/TelvorSigning.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tarv::testing::pdf;
namespace hs = tarv::host::sig;
using tarv::pdf::Kind;
using tarv::pdf::Object;
namespace P = TarvPDModel;
namespace T = TarvTelvor;
namespace F = TarvFiles;

namespace {

// What the scripted handler answers, and what it saw.
struct Script {
    int32_t begin = 1, prepare = 1, end = 1, kind = kTarvTelvorPlaceholderKind;
    bool fill = true; // end writes the byte range and a value
    std::vector<std::string> calls;
    TarvTelvorSignParams params{};
    void* endObject = nullptr;
    int32_t endKind = 0;
    int frees = 0;
    PlaceholderRecord record{};
    TarvQelDocRec* qel = nullptr;
    TarvText error = nullptr;
    int32_t validity = 4;
};
Script* gScript = nullptr;
int gToken = 0; // the signing object the script hands out

extern "C" int32_t Begin(TarvTelvorSignParams* p, void** data) {
    gScript->calls.push_back("begin");
    gScript->params = *p;
    *data = &gToken;
    return gScript->begin;
}

extern "C" int32_t Prepare(TarvPDDoc pd, void* data, TarvQelObj field, TarvQelObj, void** object,
                           int32_t* kind) {
    gScript->calls.push_back("prepare");
    EXPECT_EQ(data, &gToken);
    if (gScript->prepare == 0) return 0;
    TarvQelDocRec& qel = tarv::host::pdf::DocRec(tarv::host::pdf::PDRec(pd).qel);
    gScript->qel = &qel;
    tarv::pdf::Document& doc = *qel.doc;
    Object dict = Object::Dict();
    dict.node->Put("Type", Object::Name("Sig"));
    dict.node->Put("Filter", Object::Name("Test.Handler"));
    Object range = Object::Array();
    for (int64_t v : {0LL, 2147483647LL, 2147483647LL, 2147483647LL})
        range.Items().push_back(Object::Int(v));
    dict.node->Put("ByteRange", range);
    Object contents = Object::String(std::string(64, '\0'), true);
    dict.node->Put("Contents", contents);
    uint32_t num = doc.Add(dict);
    Object f = tarv::host::pdf::Decode(field).obj;
    f.node->Put("V", Object::Ref(num, 0));
    doc.Touch(*f.node);
    gScript->record.byteRange = tarv::host::pdf::Encode(&qel, range);
    gScript->record.contents = tarv::host::pdf::Encode(&qel, contents);
    *object = &gScript->record;
    *kind = gScript->kind;
    return gScript->prepare;
}

extern "C" int32_t End(TarvPDDoc pd, void*, TarvQelObj, TarvQelObj, void* object, int32_t kind) {
    gScript->calls.push_back("end");
    gScript->endObject = object;
    gScript->endKind = kind;
    if (gScript->fill) {
        PlaceholderRecord& r = gScript->record;
        TarvFile file = Entry<P::GetFileProc>("PDModel", P::kGetFile)(pd);
        int32_t size = Entry<T::StreamLengthProc>("TelvorHFT", T::kStreamLength)(file);
        Object a = Object::Array();
        int64_t after = r.contentsOffset + r.contentsLength;
        for (int64_t v : {int64_t(0), int64_t(r.contentsOffset), after, size - after})
            a.Items().push_back(Object::Int(v));
        EXPECT_EQ(Entry<T::RewriteByteRangeProc>("TelvorHFT", T::kRewriteByteRange)(
                      file, &r, tarv::host::pdf::Encode(gScript->qel, a)),
                  1u);
        EXPECT_EQ(Entry<T::RewriteContentsProc>("TelvorHFT", T::kRewriteContents)(
                      file, &r,
                      tarv::host::pdf::Encode(gScript->qel,
                                              Object::String(std::string(64, '\x5A'), true))),
                  1u);
    }
    return gScript->end;
}

extern "C" void Free(void* data) {
    gScript->calls.push_back("free");
    EXPECT_EQ(data, &gToken);
    ++gScript->frees;
}

extern "C" TarvText ErrorText(void*) {
    gScript->calls.push_back("error text");
    if (!gScript->error) gScript->error = tarv::host::text::NewText(u"the handler refused");
    return gScript->error;
}

extern "C" int32_t ValidateField(TarvPDDoc, TarvQelObj, TarvQelObj, TarvAtom, void*,
                                 int32_t interactive) {
    gScript->calls.push_back("validate " + std::to_string(interactive));
    return gScript->validity;
}
extern "C" int32_t Validity(TarvPDDoc, TarvQelObj, TarvQelObj) {
    gScript->calls.push_back("validity");
    return gScript->validity;
}
extern "C" TarvText StatusText(TarvPDDoc, TarvQelObj, TarvQelObj, int32_t) {
    gScript->calls.push_back("status text");
    return tarv::host::text::NewText(u"Signature is valid.");
}
extern "C" TarvCab StateCab(TarvPDDoc, TarvQelObj, TarvQelObj) {
    gScript->calls.push_back("state cabinet");
    return nullptr;
}

class TelvorSigning : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        gScript = &script;
        original = ReadFile(std::filesystem::path(TARV_SOURCE_ROOT) /
                            "RizOre/core/Tests/testdata/form.pdf");
        target = tmp / "doc.pdf";
        WriteFile(target, original);
        TarvPath p = Entry<F::MakePathProc>("TarvSupport", F::kMakePath)(nullptr, Atom("Cstring"),
                                                                         target.c_str(), nullptr);
        pd = Entry<P::OpenDocProc>("PDModel", P::kOpenDoc)(p, nullptr, nullptr, 0);
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
        rec.size = sizeof rec;
        rec.nameAtom = Atom("Test.Handler");
        auto cb = [](auto f) { return reinterpret_cast<TarvCallback>(f); };
        rec.beginSign = cb(&Begin);
        rec.prepareSigDict = cb(&Prepare);
        rec.endSign = cb(&End);
        rec.freeSigData = cb(&Free);
        rec.getErrorText = cb(&ErrorText);
        rec.validateField = cb(&ValidateField);
        rec.getValidity = cb(&Validity);
        rec.getStatusText = cb(&StatusText);
        rec.getStateCab = cb(&StateCab);
    }
    void TearDown() override {
        if (pd) Entry<P::CloseProc>("PDModel", P::kClose)(pd);
        gScript = nullptr;
    }
    hs::FieldSignOutcome Sign(hs::FieldSignRequest r = {}) {
        if (r.field.empty()) r.field = "Sig1";
        return hs::SignFieldWith(rec, pd, target, r);
    }
    size_t Files() {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(tmp.Path()))
            n += e.is_regular_file();
        return n;
    }

    Script script;
    TarvTelvorHandlerRec rec{};
    TempDir tmp;
    std::string original, target;
    TarvPDDoc pd = nullptr;
};

TEST_F(TelvorSigning, ASigningThatEndsWellReplacesTheFile) {
    hs::FieldSignRequest r;
    r.certify = true;
    r.permission = 2;
    hs::FieldSignOutcome out = Sign(r);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"begin", "prepare", "end", "free"}));
    EXPECT_TRUE(out.replaced);
    EXPECT_EQ(script.endObject, &script.record);
    EXPECT_EQ(script.endKind, kTarvTelvorPlaceholderKind);
    // The block names the document, the field and its merged widget, and the request.
    EXPECT_EQ(script.params.size, sizeof(TarvTelvorSignParams));
    EXPECT_EQ(script.params.document, pd);
    EXPECT_EQ(script.params.handlerAtom, rec.nameAtom);
    EXPECT_EQ(script.params.certify, 1);
    EXPECT_EQ(script.params.permission, 2);
    EXPECT_EQ(script.params.interactive, 0);
    EXPECT_EQ(tarv::host::pdf::Decode(script.params.field).obj.kind, Kind::Dict);
    std::string signedFile = ReadFile(target);
    EXPECT_GT(signedFile.size(), original.size());
    EXPECT_EQ(signedFile.compare(0, original.size(), original), 0);
    tarv::testing::RunResult qpdf = tarv::testing::Shell("qpdf --check '" + target + "'");
    EXPECT_EQ(qpdf.status, 0) << qpdf.out;
    EXPECT_EQ(Files(), 1u);
    EXPECT_EQ(hs::OpenSigningSaves(), 0u);
}

TEST_F(TelvorSigning, TheFileIsReplacedOnlyWhenTheEndAnswersNonZero) {
    struct Case {
        int32_t begin, prepare, kind, end;
        bool fill;
        std::vector<std::string> calls;
    } const cases[] = {
        {1, 1, 2, 0, true, {"begin", "prepare", "end", "error text", "free"}},
        {1, 1, 2, 1, false, {"begin", "prepare", "end", "error text", "free"}}, // no value in
        {1, 0, 2, 1, true, {"begin", "prepare", "error text", "free"}},
        {1, 1, 3, 1, true, {"begin", "prepare", "error text", "free"}}, // not a placeholder
        {0, 1, 2, 1, true, {"begin", "error text", "free"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + std::to_string(c.prepare) + std::to_string(c.kind) +
                     std::to_string(c.end) + (c.fill ? "f" : "-"));
        script.calls.clear();
        script.begin = c.begin;
        script.prepare = c.prepare;
        script.kind = c.kind;
        script.end = c.end;
        script.fill = c.fill;
        hs::FieldSignOutcome out = Sign();
        EXPECT_FALSE(out.replaced);
        EXPECT_EQ(script.calls, c.calls);
        EXPECT_EQ(out.errorText, "the handler refused");
        EXPECT_TRUE(ReadFile(target) == original);
        EXPECT_EQ(Files(), 1u);
        EXPECT_EQ(hs::OpenSigningSaves(), 0u);
    }
    EXPECT_EQ(script.frees, 5);
}

TEST_F(TelvorSigning, AnInteractiveFailureFetchesNoReason) {
    script.end = 0;
    hs::FieldSignRequest r;
    r.interactive = true;
    hs::FieldSignOutcome out = Sign(r);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"begin", "prepare", "end", "free"}));
    EXPECT_EQ(out.errorText, "");
    EXPECT_EQ(script.params.interactive, 1);
}

TEST_F(TelvorSigning, AFieldThatIsNotThereIsRefusedBeforeAnyCall) {
    hs::FieldSignRequest r;
    r.field = "Nope";
    EXPECT_THROW(Sign(r), std::runtime_error);
    EXPECT_THROW(hs::ValidateFieldWith(rec, pd, "Nope", false), std::runtime_error);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(TelvorSigning, ValidationAsksValidityStatusTextAndStateInTurn) {
    hs::FieldValidation v = hs::ValidateFieldWith(rec, pd, "Sig1", true);
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"validate 1", "validity", "status text", "state cabinet"}));
    EXPECT_EQ(v.validity, 4);
    EXPECT_EQ(v.shown, 4);
    EXPECT_EQ(v.statusText, "Signature is valid.");
}

} // namespace
