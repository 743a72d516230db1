// FDFs signed over the byte range of their file: openssl verifies the signed bytes, the
// signature plug-in validates them through the handler the signature names, the sender is the
// signer, a changed byte is invalid, and a failing signature leaves no "Sig" and no file.
#include "TelvorTestSupport.h"

#include "RizOre/SigDict/FDFSigning.h"

#include "CFDF.h"
#include "CFDFEncoder.h"
#include "CHxPathName.h"

#include "HostTestViewer.h"

#include <regex>

namespace {

using namespace sigtest;

class FDFSigning : public RegisteredHandlerTest {
protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        tarv::host::sig::LookForHandlers(); // the signature plug-in knows the handler by name
    }
    CHxCab Params() {
        CHxCab params;
        params.PutText("subFilter",
                       CHxText("orvq.pkcs7.detached", TextEncoding::Viewer8Bit).Text());
        params.PutText("reason", CHxText("Contacts", TextEncoding::Viewer8Bit).Text());
        return params;
    }
    // A signed FDF with a sender's name at path.
    void WriteSigned(const std::string& path) {
        CFDFEncoder fdf;
        fdf.SetName(CHxText("Sender In The File", TextEncoding::Viewer8Bit));
        fdf.MakePacketID();
        ASSERT_TRUE(SignFDF(fdf, &handler->rec, nullptr, false, Params()));
        ASSERT_TRUE(fdf.IsSigned());
        fdf.WriteSignedFDF();
        fdf.WriteFDFFile(CHxPathName(path.c_str(), true));
    }
    struct Validated {
        int32_t status = -1;
        std::string sender;
    };
    Validated Validate(const std::string& path) {
        CFDF fdf;
        Validated v;
        fdf.OpenFDF(CHxPathName(path.c_str(), true));
        EXPECT_TRUE(fdf.HasSignature());
        fdf.ValidateFDFSignature(false);
        v.status = fdf.ValidationResults().GetInt("status", -1);
        v.sender = Utf8(fdf.GetSenderName());
        return v;
    }
};

TEST_F(FDFSigning, TheByteRangeVerifiesWithOpensslAndValidatesThroughTheNamedHandler) {
    std::string path = Path("signed.fdf");
    WriteSigned(path);
    std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.compare(0, 8, "%FDF-1.2"), 0);

    std::smatch m;
    ASSERT_TRUE(std::regex_search(bytes, m,
                                  std::regex(R"(/ByteRange\s*\[\s*(\d+) (\d+) (\d+) (\d+)\s*\])")));
    size_t a = std::stoul(m[1]), b = std::stoul(m[2]), c = std::stoul(m[3]), d = std::stoul(m[4]);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(c + d, bytes.size());
    ASSERT_EQ(bytes[b], '<');
    ASSERT_EQ(bytes[c - 1], '>');
    WriteFile(Path("signed.bin"), bytes.substr(a, b) + bytes.substr(c, d));
    WriteFile(Path("sig.der"), DerElement(bytes.substr(b + 1, c - b - 2)));
    RunResult cms =
        Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("sig.der")) +
              " -content " + Quote(Path("signed.bin")) + " -CAfile " +
              Quote((DataDir() / "root.pem").string()) + " -purpose any -out /dev/null");
    EXPECT_EQ(cms.status, 0) << cms.out;
    EXPECT_NE(cms.out.find("Verification successful"), std::string::npos) << cms.out;

    Validated v = Validate(path);
    EXPECT_TRUE(handler->lastVerified);
    EXPECT_EQ(v.status, 4);
    EXPECT_EQ(v.sender, "Alice Signer");

    // One changed byte inside the signed range: the same file no longer validates.
    size_t at = bytes.find("Sender In The File");
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, b);
    std::string changed = bytes;
    changed[at] = 'T';
    WriteFile(Path("changed.fdf"), changed);
    Validated bad = Validate(Path("changed.fdf"));
    EXPECT_FALSE(handler->lastVerified);
    EXPECT_NE(bad.status, 4);
    EXPECT_EQ(bad.sender, "Alice Signer"); // the name the signature carries
}

TEST_F(FDFSigning, AFailingSignatureLeavesNoSigAndNoFile) {
    std::string path = Path("never.fdf");
    CFDFEncoder fdf;
    fdf.SetName(CHxText("Bob", TextEncoding::Viewer8Bit));
    ASSERT_TRUE(SignFDF(fdf, &handler->rec, nullptr, false, Params()));
    fdf.WriteSignedFDF();
    handler->opt.signResult = 0;
    EXPECT_ANY_THROW(fdf.WriteFDFFile(CHxPathName(path.c_str(), true)));
    EXPECT_FALSE(CQelDoc(fdf.Doc()).GetRoot().DictKnown(QelAtom("Sig")));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Unsigned from then on, the same FDF is written with no signature.
    fdf.SetSignature(nullptr);
    fdf.WriteFDFFile(CHxPathName(path.c_str(), true));
    CFDF again;
    again.OpenFDF(CHxPathName(path.c_str(), true));
    EXPECT_FALSE(again.HasSignature());
    EXPECT_EQ(Utf8(again.GetSenderName()), "Bob");
}

TEST_F(FDFSigning, NoHandlerOrAHandlerThatCannotSignFDFsSignsNothing) {
    CFDFEncoder fdf;
    fdf.SetName(CHxText("Bob", TextEncoding::Viewer8Bit));
    EXPECT_FALSE(SignFDF(fdf, nullptr, nullptr, false, Params()));
    handler->opt.signFDF = false;
    EXPECT_FALSE(SignFDF(fdf, &handler->rec, nullptr, false, Params()));
    handler->opt.signFDF = true;
    handler->opt.beginResult = 0; // the handler declines to begin
    EXPECT_FALSE(SignFDF(fdf, &handler->rec, nullptr, false, Params()));
    EXPECT_FALSE(fdf.IsSigned());
    EXPECT_FALSE(CQelDoc(fdf.Doc()).GetRoot().DictKnown(QelAtom("Sig")));
}

} // namespace
