// Signing a form document with the three formats through the signature plug-in's save for
// signing: every signed file passes qpdf and keeps the original as its prefix; the byte range
// is the file but /Contents; openssl verifies kind 2 and kind 1 and digests kind 3's content;
// pdfsig lists every signature.  Handlers that ask too little or too much room, make too large
// a value or refuse leave the file byte-identical.
#include "SigTestSupport.h"

#include "RizOre/SigDict/SigErrors.h"

#include "HostTestViewer.h"

namespace {

using namespace sigtest;

class SigSign : public SigTest {};

// The first DER element of the /Contents bytes (the value without its zero padding).

TEST_F(SigSign, EachKindMakesAFileTheIndependentToolsAccept) {
    const std::string original = ReadFile(DataDir() / "form.pdf");
    for (int32_t kind : {2, 3, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        std::string path = Copy("form.pdf", "kind" + std::to_string(kind) + ".pdf");
        SignOptions o;
        o.kind = kind;
        SignResult r = SignField(path, o);
        ASSERT_TRUE(r.begun);
        Ranges ranges = ExpectSignedFile(path, original);
        ASSERT_EQ(ranges.range.size(), 4u);
        // The gap is exactly /Contents as written.
        EXPECT_EQ(ranges.range[1], r.record.contentsOffset);
        EXPECT_EQ(ranges.range[2] - ranges.range[1], r.record.contentsLength);
        WriteFile(Path("ranges.bin"), ranges.bytes);
        std::string value = sigtest::DerElement(ranges.contentsHex);
        WriteFile(Path("value.der"), value);

        if (kind == 2) {
            RunResult v =
                Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                      " -content " + Quote(Path("ranges.bin")) + " -CAfile " +
                      Quote((DataDir() / "root.pem").string()) + " -purpose any -out /dev/null");
            EXPECT_EQ(v.status, 0) << v.out;
        } else if (kind == 3) {
            RunResult content =
                Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                      " -CAfile " + Quote((DataDir() / "root.pem").string()) +
                      " -purpose any -out " + Quote(Path("content.bin")));
            EXPECT_EQ(content.status, 0) << content.out;
            RunResult dgst =
                Shell("openssl dgst -sha1 -binary " + Quote(Path("ranges.bin")) + " | xxd -p");
            EXPECT_EQ(Hex(ReadFile(Path("content.bin"))) + "\n", dgst.out);
            EXPECT_EQ(handler->digestsSeen.back(), Hex(Digest(ranges.bytes, "SHA1")));
        } else {
            // The PKCS#1 value inside its OCTET STRING.
            std::string sig = value.substr(value.size() - 256);
            WriteFile(Path("sig.bin"), sig);
            RunResult pub = Shell("openssl x509 -in " + Quote((DataDir() / "signer.pem").string()) +
                                  " -pubkey -noout > " + Quote(Path("pub.pem")));
            ASSERT_EQ(pub.status, 0) << pub.out;
            RunResult v =
                Shell("openssl dgst -sha1 -verify " + Quote(Path("pub.pem")) + " -signature " +
                      Quote(Path("sig.bin")) + " " + Quote(Path("ranges.bin")));
            EXPECT_EQ(v.status, 0) << v.out;
        }
        RunResult pdfsig = Shell("pdfsig " + Quote(path));
        std::fprintf(stderr, "%s\n", pdfsig.out.c_str());
        EXPECT_NE(pdfsig.out.find("Signature #1"), std::string::npos) << pdfsig.out;
        const char* names[] = {"", "orvq.x509.rsa_sha1", "orvq.pkcs7.detached", "orvq.pkcs7.sha1"};
        (void)names;
        EXPECT_EQ(tarv::host::sig::OpenSigningSaves(), 0u);
    }
}

} // namespace

namespace {

using namespace sigtest;

// A handler's failure during the save leaves the original file byte-identical and no
// temporary file beside it.
class SigSignFailure : public SigTest {
protected:
    std::string SignExpectingFailure(const std::string& path, std::string* text = nullptr) {
        const std::string before = ReadFile(path);
        try {
            SignField(path, SignOptions{});
            ADD_FAILURE() << "signed";
        } catch (const general_error& e) {
            if (text) *text = ErrorText(e);
        } catch (const HxUtil::ChainedException&) {
        }
        EXPECT_TRUE(ReadFile(path) == before);
        size_t files = 0;
        for (auto& e : std::filesystem::directory_iterator(tmp_))
            files += e.path().extension() != ".py";
        EXPECT_EQ(files, 1u) << "a file was left beside the target";
        EXPECT_EQ(tarv::host::sig::OpenSigningSaves(), 0u);
        return before;
    }
};

TEST_F(SigSignFailure, SizeAnswersOfZeroOrMoreThanTwoMebibytesFailBeforeAnythingIsReserved) {
    for (uint32_t size : {0u, 2097153u}) {
        SCOPED_TRACE(size);
        handler->opt.sizeAnswer = size;
        std::string text;
        SignExpectingFailure(Copy("form.pdf", "doc.pdf"), &text);
        EXPECT_EQ(text, "test handler failure 0");
        EXPECT_EQ(handler->signs.back().sign, 0u);
    }
    handler->opt.sizeResult = -7;
    handler->opt.sizeAnswer = 100;
    std::string text;
    SignExpectingFailure(Copy("form.pdf", "doc.pdf"), &text);
    EXPECT_EQ(text, "test handler failure -7");
}

TEST_F(SigSignFailure, TheLargestSizeReservesTwiceItsDigitsPlusSixteen) {
    handler->opt.sizeAnswer = 2097152;
    CPDDoc doc = Open(Copy("form.pdf", "doc.pdf"));
    CQelDoc qel(doc.GetQelDoc());
    CSigDict sd;
    Bind(sd, doc, qel.NewDict(16, true));
    sd.subFilterKind = 2;
    sd.digestMethod = 3;
    PlaceholderRecord record{};
    sd.WriteForSigning(&handler->rec, handler->rec.engine, &record);
    CQelObj contents(record.contents);
    int32_t n = 0;
    contents.GetStringRef(&n);
    EXPECT_EQ(n, 2097160);
    CQelObj range(record.byteRange);
    ASSERT_EQ(range.ArrayLength(), 4);
    EXPECT_EQ(range.ArrayGet(0).GetInt(), 0);
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ(range.ArrayGet(i).GetInt(), 0x7FFFFFFF);
}

TEST_F(SigSignFailure, AValueLargerThanItsPlaceholderOrARefusalLeavesTheFile) {
    // 8,184 asked: a placeholder of 16,386 bytes holding 8,192.
    handler->opt.sizeAnswer = 8184;
    handler->opt.padValueTo = 8193;
    std::string text;
    SignExpectingFailure(Copy("form.pdf", "doc.pdf"), &text);
    EXPECT_EQ(text, "SigValue is 1 bytes larger then expected. ");
    handler->opt.padValueTo = 0;
    handler->opt.signResult = 0;
    SignExpectingFailure(Copy("form.pdf", "doc.pdf"), &text);
    EXPECT_EQ(text, "test handler failure 0");
    handler->opt.signResult = -3;
    SignExpectingFailure(Copy("form.pdf", "doc.pdf"), &text);
    EXPECT_EQ(text, "test handler failure -3");
}

TEST_F(SigSign, AValueShorterThanItsPlaceholderIsPaddedWithZeros) {
    handler->opt.sizeAnswer = 8184;
    handler->opt.padValueTo = 7000;
    std::string path = Copy("form.pdf", "doc.pdf");
    SignResult r = SignField(path, SignOptions{});
    EXPECT_EQ(r.record.contentsLength, 16386);
    std::string file = ReadFile(path);
    std::string gap = file.substr(r.record.contentsOffset, r.record.contentsLength);
    EXPECT_EQ(gap.substr(1 + 2 * 7000), std::string(2 * 1192, '0') + ">");
    EXPECT_NE(gap.substr(1 + 2 * 6999, 2), "00");
}

} // namespace
