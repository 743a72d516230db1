// Object-layer signatures: an FDF signed under its catalogue's "Sig", saved, read again and
// validated; a second signature, a missing handler and a handler that declines are refused
// without touching the document.
#include "SigTestSupport.h"

#include "RizOre/SigDict/CQelSigData.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"

#include "CHxPathName.h"

namespace {

using namespace sigtest;

// Signs the catalogue of a form's FDF through CQelSigData, then reads the signature back from a
// saved copy and validates it. Sign puts BeginSign before Sign; checking takes a second
// CQelSigData through Load, BindHandler and Validate, in that order, with the verdict left in its
// sigInfo and in the status cabinet. OpenFdf keeps a copy of each document in docs, and TearDown
// closes those that are still open before the base fixture goes down.
class QelSigData : public SigTest {
protected:
    CQelDoc OpenFdf(const std::string& path) {
        CQelDoc doc;
        doc.Open(CHxPathName(path.c_str(), true), "%FDF-", 1);
        docs.push_back(doc);
        return doc;
    }
    void TearDown() override {
        for (auto& d : docs)
            if (!d.IsEmpty()) d.Close();
        docs.clear();
        SigTest::TearDown();
    }
    bool Sign(CQelDoc doc) {
        CQelSigData sig;
        sig.qelDoc = doc;
        CHxCab params;
        params.PutText("subFilter",
                       CHxText("orvq.pkcs7.detached", TextEncoding::Viewer8Bit).Text());
        // False means that the handler declined to begin, and Sign must not follow. Other refusals
        // come out as exceptions, which pass through this helper to the test.
        if (!sig.BeginSign(&handler->rec, handler->rec.engine, params, 0, 0, CQelObj().Value()))
            return false;
        sig.Sign();
        return true;
    }
    std::vector<CQelDoc> docs;
};

TEST_F(QelSigData, AnFdfIsSignedSavedAndValidated) {
    std::string path = Copy("form.fdf", "data.fdf");
    CQelDoc doc = OpenFdf(path);
    ASSERT_TRUE(Sign(doc));
    EXPECT_EQ(handler->operations, (std::vector<int32_t>{3, -3}));
    CQelObj sig = doc.GetRoot().DictGet(QelAtom("Sig"));
    ASSERT_EQ(sig.GetType(), 6);
    EXPECT_EQ(sig.DictGet(QelAtom("Contents")).GetType(), 5);
    // The signature covers objects and not a span of the file, so it can be complete before the
    // document is saved.
    EXPECT_FALSE(sig.DictKnown(QelAtom("ByteRange")));
    // The Identity reference names the signed data: the /FDF dictionary.
    CQelObj ref = sig.DictGet(QelAtom("Reference")).ArrayGet(0);
    EXPECT_EQ(ref.DictGet(QelAtom("TransformMethod")).GetName(), QelAtom("Identity"));
    EXPECT_TRUE(ref.DictGet(QelAtom("Data")).IsEqual(doc.GetRoot().DictGet(QelAtom("FDF"))));
    EXPECT_TRUE(ref.DictGet(QelAtom("Data")).IsIndirect());
    // The handle is taken while the document is open, because SaveAs closes it. The copy in docs
    // is then found by this handle and dropped, or TearDown would close the document a second
    // time.
    TarvQelDoc saved = doc.Doc();
    doc.SaveAs(CHxPathName(Path("signed.fdf").c_str(), true), "%FDF-1.2", 6, 0); // closes it
    std::erase_if(docs, [&](const CQelDoc& d) { return d.Doc() == saved; });

    CQelDoc again = OpenFdf(Path("signed.fdf"));
    CQelSigData check;
    check.qelDoc = again;
    // The handler's name can be read before Load, which lets a caller pick the handler to bind.
    EXPECT_EQ(check.GetFilterAtom(), QelAtom("Test.Tarv"));
    check.Load();
    CHxCab status;
    status.EnsureCab();
    check.BindHandler(&handler->rec, handler->rec.engine, status);
    EXPECT_EQ(check.Validate(0, status), 1);
    EXPECT_TRUE(handler->lastVerified);
    EXPECT_EQ(check.sigInfo.Digest(), kSigValTrue);
    EXPECT_EQ(check.sigInfo.Obj(), kSigValTrue); // the Identity reference
    EXPECT_TRUE(check.sigInfo.Fdf());
    EXPECT_EQ(status.GetInt("status", -1), 4);
    EXPECT_EQ(Utf8(CHxText(status.GetTextRef("docValidity"))), "kDSSigValUnused");
    EXPECT_TRUE(check.results.HasKey("SigValTextTop"));

    // The data is signed: a changed value of the form fails.
    CQelObj fields = again.GetRoot().DictGet(QelAtom("FDF")).DictGet(QelAtom("Fields"));
    // The change is made in the open document and never saved, so validation has to work from the
    // live objects to notice it. A new CQelSigData is loaded afterwards, so no verdict is carried
    // over from the first check.
    fields.ArrayGet(0).DictPut(QelAtom("V"), again.NewString("other", false, false));
    CQelSigData changed;
    changed.qelDoc = again;
    changed.Load();
    changed.BindHandler(&handler->rec, handler->rec.engine, status);
    changed.Validate(0, status);
    EXPECT_EQ(changed.sigInfo.Digest(), kSigValFalse);
}

TEST_F(QelSigData, ASecondSignatureAMissingHandlerAndADecliningHandlerAreRefused) {
    std::string path = Copy("form.fdf", "data.fdf");
    CQelDoc doc = OpenFdf(path);
    ASSERT_TRUE(Sign(doc));
    CQelObj first = doc.GetRoot().DictGet(QelAtom("Sig"));
    try {
        // A second signing must throw and not return false, and the comparison below shows that
        // the first signature is still the one in place.
        Sign(doc);
        ADD_FAILURE() << "signed twice";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrDataCorrupt"));
    }
    EXPECT_TRUE(doc.GetRoot().DictGet(QelAtom("Sig")).IsEqual(first));

    CQelDoc other = OpenFdf(Copy("form.fdf", "other.fdf"));
    CQelSigData sig;
    sig.qelDoc = other;
    EXPECT_EQ(sig.GetFilterAtom(), kTarvNullAtom);
    CHxCab params;
    // A null handler is an error and throws, while a handler that declines gives false. Neither
    // may leave a "Sig" behind, which is checked once after both.
    EXPECT_THROW(sig.BeginSign(nullptr, nullptr, params, 0, 0, CQelObj().Value()), HxUtil::CErr);
    handler->opt.beginResult = 0;
    EXPECT_FALSE(
        sig.BeginSign(&handler->rec, handler->rec.engine, params, 0, 0, CQelObj().Value()));
    EXPECT_FALSE(other.GetRoot().DictKnown(QelAtom("Sig")));
    try {
        // With no "Sig" in the catalogue, Load has nothing to read and reports corrupt data.
        sig.Load();
        ADD_FAILURE() << "loaded";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrDataCorrupt"));
    }
}

} // namespace
