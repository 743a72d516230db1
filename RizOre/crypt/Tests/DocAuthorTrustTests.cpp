// The document-author trust handler: the kinds of question against the author signature's
// trust flags, a signature not yet validated, and failures answered as without an author
// signature.  The signature information comes from a double of the scripting layer.
#include "RizOre/DocAuthorTrust.h"

#include "CQelDoc.h"
#include "CryptTestSupport.h"
#include "HostAccess.h"

#include <TarvTelvorHFT.h>

namespace {

using crypttest::Blob;

class DocAuthorTrust : public crypttest::CryptTest {
protected:
    void SetUp() override {
        CryptTest::SetUp();
        crypttest::WriteFile(Path("plain.pdf"), crypttest::ReadFile(crypttest::PlainFixture()));
        doc = Open(Path("plain.pdf"));
    }
    void TearDown() override {
        SetAuthorSignatureReader(nullptr);
        CryptTest::TearDown();
    }
    int32_t Ask(int32_t kind) {
        TarvTrustRequest r{};
        r.doc = doc.Doc();
        r.kind = kind;
        DocAuthorTrust_Query(&r);
        return r.answer;
    }
    CPDDoc doc;
};

TEST_F(DocAuthorTrust, WithoutAnAuthorSignatureEveryAnswerIsNeutral) {
    // The fixture has no certification: the host's author field is null.
    for (int32_t kind : {0, 1, 9, 12})
        EXPECT_EQ(Ask(kind), 1) << kind;
    TarvTrustRequest r{};
    r.doc = doc.Doc();
    EXPECT_EQ(DocAuthorTrust_QueryBasic(&r), 0);
    TarvTrustRequest none{};
    DocAuthorTrust_Query(&none);
    EXPECT_EQ(none.answer, 1);
}

TEST_F(DocAuthorTrust, KindsOfQuestionAgainstTheTrustFlags) {
    CQelDoc qel(doc.GetQelDoc());
    CQelObj field = qel.NewDict(1, false);
    // The double answers for any field; the host's author field is stood in for through the
    // reader, called with the field given here.
    int validations = 0;
    uint32_t flags = 0;
    int32_t status = 4;
    SetAuthorSignatureReader([&](TarvPDDoc, const CQelObj&, bool validate, AuthorSignatureInfo& i) {
        if (validate) ++validations;
        i.status = validate ? 4 : status;
        i.trustFlags = flags;
        i.certificates.push_back(Blob(CertDer("alice")));
    });
    CHxCab certs;
    uint32_t got = 0;
    struct Row {
        int32_t kind;
        uint32_t flags;
        int32_t answer;
    } rows[] = {{0, 4, 0},      {0, 0x10, 1},  {1, 0x10, 0},  {2, 0xFFFF, 1}, {3, 0x400, 0},
                {4, 0x80, 0},   {5, 0x100, 0}, {6, 0x200, 0}, {7, 0x800, 0},  {8, 0x1000, 0},
                {9, 0x2000, 0}, {9, 0x10, 0},  {9, 0x4, 1},   {10, 0xFFFF, 1}};
    for (const Row& r : rows) {
        flags = r.flags;
        DocAuthorTrust_GetSignatureInfo(doc.Doc(), field, certs, got, false);
        EXPECT_EQ(got, r.flags);
        EXPECT_EQ(DocAuthorTrust_AnswerFor(r.kind, got), r.answer)
            << r.kind << " " << std::hex << r.flags;
    }
    EXPECT_TRUE(certs.HasKey("0"));
    // A signature not yet validated (status 1) reports nothing unless validation is asked for.
    status = 1;
    flags = 0x10;
    CHxCab none;
    DocAuthorTrust_GetSignatureInfo(doc.Doc(), field, none, got, false);
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(none.HasKey("0"));
    DocAuthorTrust_GetSignatureInfo(doc.Doc(), field, none, got, true);
    EXPECT_EQ(got, 0x10u);
    EXPECT_EQ(validations, 1);
    // A failing reader leaves the flags 0.
    SetAuthorSignatureReader([](TarvPDDoc, const CQelObj&, bool, AuthorSignatureInfo&) {
        throw HxUtil::CErr("test", 1);
    });
    got = 7;
    EXPECT_THROW(DocAuthorTrust_GetSignatureInfo(doc.Doc(), field, none, got, false), HxUtil::CErr);
    EXPECT_EQ(got, 0u);
    // One failing partway keeps the certificates read before the failure, the flags still 0.
    SetAuthorSignatureReader([&](TarvPDDoc, const CQelObj&, bool, AuthorSignatureInfo& i) {
        i.status = 4;
        i.certificates.push_back(Blob(CertDer("alice")));
        throw HxUtil::CErr("test", 2);
    });
    CHxCab partial;
    got = 7;
    EXPECT_THROW(DocAuthorTrust_GetSignatureInfo(doc.Doc(), field, partial, got, false),
                 HxUtil::CErr);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(partial.HasKey("0"));
    EXPECT_FALSE(partial.HasKey("1"));
}

} // namespace
