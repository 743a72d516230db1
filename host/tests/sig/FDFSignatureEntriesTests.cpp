// FDF signatures through "TelvorPrivHFT" 60 to 62: a document of its own saved whole with its
// placeholders found, rewritten and put in place only once the value is in; validation handed
// to the record the dictionary's /Filter names, with the file the document was read from.
#include "PdfTestSupport.h"

#include "pdf/entries/QelHandles.h"
#include "sig/Sig.h"
#include "sig/SigningSave.h"

#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tarv::testing::pdf;
namespace hs = tarv::host::sig;
namespace T = TarvTelvor;
namespace X = TarvTelvorFDF;

namespace {

const char kFdf[] = "%FDF-1.2\n"
                    "1 0 obj\n<</FDF <</Qvk <</Type /Qvk /Name (Ann)>>>> /Sig 2 0 R>>\nendobj\n"
                    "2 0 obj\n<</Type /Sig /Filter /Test.FDF"
                    " /ByteRange [0 2147483647 2147483647 2147483647]"
                    " /Contents <0000000000000000>>>\nendobj\n"
                    "trailer\n<</Root 1 0 R>>\n%%EOF\n";

struct Seen {
    int calls = 0;
    TarvTelvorSigDictParams params{};
    std::string fileBytes;
} gSeen;

extern "C" int32_t ValidateSigDict(TarvTelvorSigDictParams* p, TarvCab) {
    ++gSeen.calls;
    gSeen.params = *p;
    if (p->file) {
        int32_t n = Entry<T::StreamLengthProc>("TelvorHFT", T::kStreamLength)(p->file);
        gSeen.fileBytes.assign(static_cast<size_t>(n), '\0');
        Entry<T::StreamSetPosProc>("TelvorHFT", T::kStreamSetPos)(p->file, 0);
        Entry<T::StreamReadProc>("TelvorHFT", T::kStreamRead)(p->file, gSeen.fileBytes.data(), n);
    }
    return 1;
}

class FDFSignatureEntries : public HostTest {
protected:
    void TearDown() override {
        if (doc) Entry<TarvQel::CloseDocProc>("Qel", TarvQel::kCloseDoc)(doc);
    }
    void SetUp() override {
        HostTest::SetUp();
        gSeen = Seen{};
        WriteFile(tmp / "in.fdf", kFdf);
        TarvPath p = PathOf(tmp / "in.fdf");
        TarvQelOpenParams params{};
        params.size = sizeof params;
        params.path = p;
        params.header = "%FDF-";
        params.flags = kTarvQelOpenRepair; // the fixture has no cross-reference table
        doc = Entry<TarvQel::OpenDocProc>("Qel", TarvQel::kOpenDoc)(&params);
        ReleasePath(p);
    }
    TarvQelObj SigDict() {
        return tarv::host::pdf::EncodeIndirect(tarv::host::pdf::DocRec(doc), 2);
    }
    TarvQelObj EntryOf(const char* key) {
        auto& rec = tarv::host::pdf::DocRec(doc);
        return tarv::host::pdf::Encode(&rec, *rec.doc->Get(2).node->Find(key));
    }
    TarvFile Save(const std::string& target, PlaceholderRecord& record) {
        record.byteRange = EntryOf("ByteRange");
        record.contents = EntryOf("Contents");
        TarvPath p = PathOf(target);
        TarvFile f = Entry<X::SaveForSigningProc>("TelvorPrivHFT",
                                                  X::kSaveForSigning)(doc, p, "%FDF-1.2", &record);
        ReleasePath(p);
        return f;
    }
    TempDir tmp;
    TarvQelDoc doc = nullptr;
};

TEST_F(FDFSignatureEntries, ASavedFdfIsPutInPlaceOnlyWithItsValue) {
    std::string target = tmp / "signed.fdf";
    PlaceholderRecord record{};
    TarvFile file = Save(target, record);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(hs::OpenSigningSaves(), 1u);
    // Finishing before the value is in leaves nothing behind.
    EXPECT_EQ(Entry<X::FinishSigningProc>("TelvorPrivHFT", X::kFinishSigning)(file, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(hs::OpenSigningSaves(), 0u);

    file = Save(target, record);
    auto& rec = tarv::host::pdf::DocRec(doc);
    TarvQelObj range = tarv::host::pdf::Encode(&rec, [&] {
        tarv::pdf::Object a = tarv::pdf::Object::Array();
        for (int64_t v : {int64_t(0), int64_t(record.contentsOffset),
                          int64_t(record.contentsOffset + record.contentsLength), int64_t(9)})
            a.Items().push_back(tarv::pdf::Object::Int(v));
        return a;
    }());
    EXPECT_EQ(
        Entry<T::RewriteByteRangeProc>("TelvorHFT", T::kRewriteByteRange)(file, &record, range), 1);
    TarvQelObj value =
        tarv::host::pdf::Encode(&rec, tarv::pdf::Object::String(std::string("ABCDEFGH"), true));
    EXPECT_EQ(Entry<T::RewriteContentsProc>("TelvorHFT", T::kRewriteContents)(file, &record, value),
              1);
    EXPECT_EQ(Entry<X::FinishSigningProc>("TelvorPrivHFT", X::kFinishSigning)(file, 1), 1);
    std::string bytes = ReadFile(target);
    EXPECT_EQ(bytes.compare(0, 8, "%FDF-1.2"), 0);
    EXPECT_EQ(bytes.substr(static_cast<size_t>(record.contentsOffset), 18), "<4142434445464748>");
    EXPECT_EQ(bytes.compare(static_cast<size_t>(record.byteRangeOffset), 3, "[0 "), 0);
    EXPECT_EQ(hs::OpenSigningSaves(), 0u);
    // A file that is no save of this kind is not finished.
    EXPECT_EQ(Entry<X::FinishSigningProc>("TelvorPrivHFT", X::kFinishSigning)(file, 1), 0);
}

TEST_F(FDFSignatureEntries, ValidationGoesToTheNamedRecordWithTheFileTheDocumentWasReadFrom) {
    TarvTelvorHandlerRec rec{};
    rec.size = sizeof rec;
    rec.validate = reinterpret_cast<TarvCallback>(&ValidateSigDict);
    auto validate = Entry<X::ValidateProc>("TelvorPrivHFT", X::kValidate);
    TarvCab results = reinterpret_cast<TarvCab>(1); // never read by the entry itself

    auto validateWith = Entry<X::ValidateWithProc>("TelvorPrivHFT", X::kValidateWith);
    rec.nameAtom = Atom("Other.Handler");
    Entry<T::RegisterHandlerProc>("TelvorHFT", T::kRegisterHandler)(0, &rec);
    EXPECT_EQ(validate(SigDict(), results, 0), -1); // no record of the dictionary's name
    EXPECT_EQ(gSeen.calls, 0);
    // The caller's choice goes to that record whatever the dictionary names.
    EXPECT_EQ(validateWith(SigDict(), results, 0, Atom("Nobody.Handler")), -1);
    EXPECT_EQ(validateWith(SigDict(), results, 0, rec.nameAtom), 1);
    ASSERT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.params.handlerAtom, rec.nameAtom);
    EXPECT_NE(RaisedBy([&] { validateWith(SigDict(), results, 0, kTarvNullAtom); }), 0u);
    gSeen.calls = 0;
    Entry<T::WithdrawHandlerProc>("TelvorHFT", T::kWithdrawHandler)(&rec);

    rec.nameAtom = Atom("Test.FDF");
    Entry<T::RegisterHandlerProc>("TelvorHFT", T::kRegisterHandler)(0, &rec);
    EXPECT_EQ(validate(SigDict(), results, 1), 1);
    ASSERT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.params.qelDoc, doc);
    EXPECT_EQ(gSeen.params.handlerAtom, rec.nameAtom);
    EXPECT_EQ(gSeen.params.setup[0], 1);
    EXPECT_EQ(gSeen.fileBytes, kFdf);

    // The file changed under the document: nothing to validate against.
    WriteFile(tmp / "in.fdf", std::string(kFdf) + "% more\n");
    EXPECT_EQ(validate(SigDict(), results, 0), -2);
    EXPECT_EQ(gSeen.calls, 1);
    Entry<T::WithdrawHandlerProc>("TelvorHFT", T::kWithdrawHandler)(&rec);
    EXPECT_NE(RaisedBy([&] { validate(SigDict(), nullptr, 0); }), 0u);
}

} // namespace
