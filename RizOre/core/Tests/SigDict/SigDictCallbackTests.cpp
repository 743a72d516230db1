// Signature dictionaries that no field holds, through the signature plug-in's callbacks: an FDF
// signed under its catalogue's "Sig", saved, read again and validated, by the handler named
// or, without one, by the one the dictionary names; refusals end with their reasons.
#include "RizOre/SigDict/SigInfo.h"

#include "TelvorTestSupport.h"

#include "CHxPathName.h"

#include "HostTestViewer.h"

namespace {

using namespace sigtest;

// Drives the plug-in's signing and validating callbacks with parameter blocks, on FDFs whose
// signature no field holds. Block fills in the size, document and handler atom and leaves the rest
// zero; the outcome comes back as a number, with the reason in errorText after signing or in the
// results cabinet after validating. In these tests 1 is success, 0 a handler that declined and -2
// a failure with a reason. Opened documents stay in docs_ so that TearDown can close them before
// the handler's fixture goes down.
class SigDictCallbacks : public RegisteredHandlerTest {
protected:
    void TearDown() override {
        for (auto& d : docs_)
            if (!d.IsEmpty()) d.Close();
        RegisteredHandlerTest::TearDown();
    }
    CQelDoc OpenFdf(const std::string& path) {
        CQelDoc doc;
        doc.Open(CHxPathName(path.c_str(), true), "%FDF-", 1);
        docs_.push_back(doc);
        return doc;
    }
    TarvTelvorSigDictParams Block(CQelDoc doc, TarvAtom atom) {
        TarvTelvorSigDictParams p{};
        p.size = sizeof p;
        p.qelDoc = doc.Doc();
        p.handlerAtom = atom;
        return p;
    }
    std::vector<CQelDoc> docs_;
};

TEST_F(SigDictCallbacks, AnFdfSignedAndValidatedByTheHandlerTheDictionaryNames) {
    CQelDoc doc = OpenFdf(Copy("form.fdf", "data.fdf"));
    CHxCab params;
    params.PutText("subFilter", CHxText("orvq.pkcs7.detached", TextEncoding::Viewer8Bit).Text());
    TarvTelvorSigDictParams p = Block(doc, atom_);
    // The cabinet travels as an integer, so params must stay alive until the call returns.
    p.signValue = reinterpret_cast<uintptr_t>(params.Cab());
    ASSERT_EQ(CSign_SignSigDict(&p), 1);
    EXPECT_EQ(p.errorText, nullptr);
    TarvQelDoc saved = doc.Doc();
    doc.SaveAs(CHxPathName(Path("signed.fdf").c_str(), true), "%FDF-1.2", 6, 0);
    // SaveAs has closed the document, so its copy leaves the list before TearDown would close it
    // again.
    std::erase_if(docs_, [&](const CQelDoc& d) { return d.Doc() == saved; });

    CQelDoc again = OpenFdf(Path("signed.fdf"));
    // The first round names the handler; the second passes the null atom, so the handler has to be
    // found through the dictionary's own entry. Both must give the same results.
    for (TarvAtom named : {atom_, kTarvNullAtom}) {
        SCOPED_TRACE(named);
        // A new cabinet for each round, so the second cannot pass on values left by the first.
        CHxCab results;
        results.EnsureCab();
        TarvTelvorSigDictParams v = Block(again, named);
        EXPECT_EQ(CSign_Validate(&v, results.Cab()), 1);
        EXPECT_TRUE(handler->lastVerified);
        EXPECT_EQ(Utf8(CHxText(results.GetTextRef("verifyHandlerName"))), "Test.Tarv");
        EXPECT_EQ(Utf8(CHxText(results.GetTextRef("verifyHandlerUIName"))), "Test Handler");
        EXPECT_EQ(results.GetInt("status", -1), 4);
    }
    // Without a parameter block there is nowhere to start, and the answer is -1, distinct from the
    // -2 of a failed validation.
    EXPECT_EQ(CSign_Validate(nullptr, nullptr), -1);
}

TEST_F(SigDictCallbacks, TheStandInsCatalogueSigningRun) {
    CQelDoc doc = OpenFdf(Copy("form.fdf", "data.fdf"));
    CHxCab params;
    params.PutText("subFilter", CHxText("orvq.pkcs7.detached", TextEncoding::Viewer8Bit).Text());
    auto out = tarv::host::sig::SignSigDictWith(*handler->rec.telvor, nullptr, doc.Doc(),
                                                params.Cab(), false);
    EXPECT_EQ(out.answer, 1);
    EXPECT_EQ(out.errorText, "");
    EXPECT_EQ(doc.GetRoot().DictGet(QelAtom("Sig")).GetType(), 6);
    // Signed once: a second signing is refused with its reason.
    out = tarv::host::sig::SignSigDictWith(*handler->rec.telvor, nullptr, doc.Doc(), params.Cab(),
                                           false);
    EXPECT_EQ(out.answer, -2);
    // A search backwards from position 0 can match only at the start, so this tests the opening
    // words and leaves the reason after them open.
    EXPECT_EQ(out.errorText.rfind("The document could not be signed.", 0), 0u) << out.errorText;
}

TEST_F(SigDictCallbacks, RefusalsEndWithTheirReasons) {
    CQelDoc doc = OpenFdf(Copy("form.fdf", "data.fdf"));
    // Signing cannot fall back on the dictionary as validating does: the document has no "Sig" yet
    // to name a handler, so the null atom is refused.
    TarvTelvorSigDictParams p = Block(doc, kTarvNullAtom);
    EXPECT_EQ(CSign_SignSigDict(&p), -2);
    ASSERT_NE(p.errorText, nullptr);
    EXPECT_EQ(Utf8(CHxText::Adopt(p.errorText)),
              "The document could not be signed.: A parameter is not valid.");
    handler->opt.beginResult = 0;
    // The block is built anew, which clears the errorText handed over to Adopt above.
    p = Block(doc, atom_);
    // Declining is not an error, hence 0 and not -2, and the document stays unsigned.
    EXPECT_EQ(CSign_SignSigDict(&p), 0);
    EXPECT_FALSE(doc.GetRoot().DictKnown(QelAtom("Sig")));
    // Nothing to validate: the reason lands in the results.
    CHxCab results;
    results.EnsureCab();
    EXPECT_EQ(CSign_Validate(&p, results.Cab()), -2);
    EXPECT_EQ(Utf8(CHxText(results.GetTextRef("statusText")))
                  .rfind("The signature could not be validated.", 0),
              0u);
}

} // namespace
