// Validation: signatures made here and by openssl validate; the layer digests what the handler
// does not; signing times in the future are refused; and one table of variants of signed forms
// (made by script) each gets its own verdict: changed bytes, malformed byte ranges, a moved or
// wrapped /Contents, changes after a certification at each level, a shadowed signature and an
// update that cannot be read.
#include "SigTestSupport.h"

#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"

#include "HostTestCore.h"
#include "HostTestViewer.h"

#include <TarvTelvorHFT.h>

#include <HxCrypt/BER/Decoder.h>

namespace {

using namespace sigtest;

class SigValidate : public SigTest {};

TEST_F(SigValidate, SignaturesMadeHereValidateAndStayValid) {
    for (int32_t kind : {2, 3, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        std::string path = Copy("form.pdf", "kind" + std::to_string(kind) + ".pdf");
        SignOptions o;
        o.kind = kind;
        SignField(path, o);
        Validation v = ValidateField(path, "Sig1");
        EXPECT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.digest, kSigValTrue);
        EXPECT_EQ(v.id, 4);
        EXPECT_EQ(v.obj, kSigValUnused); // no references
        EXPECT_EQ(v.modState, 9);        // signed, no changes
    }
}

// The /Contents placeholder is larger than the value; the handler gets the value alone (a bare
// PKCS#1 value is one OCTET STRING and a parser may refuse anything after it).
TEST_F(SigValidate, TheHandlerGetsTheValueWithoutThePlaceholdersPadding) {
    for (int32_t kind : {1, 2, 3}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        std::string path = Copy("form.pdf", "pad" + std::to_string(kind) + ".pdf");
        SignOptions o;
        o.kind = kind;
        SignField(path, o);
        Ranges r = ReadRanges(path);
        ASSERT_TRUE(ValidateField(path, "Sig1").ok);
        ASSERT_FALSE(handler->verifies.empty());
        std::string contents;
        for (size_t i = 0; i + 1 < r.contentsHex.size(); i += 2)
            contents.push_back(
                static_cast<char>(std::stoi(r.contentsHex.substr(i, 2), nullptr, 16)));
        HxUtil::CMemBlob whole(reinterpret_cast<const uint8_t*>(contents.data()),
                               static_cast<uint32_t>(contents.size()));
        const uint32_t element = BER::CDecoder(whole).readEncoded().Size();
        EXPECT_LT(element, contents.size());
        EXPECT_EQ(handler->verifies.back().valueLength, element);
    }
}

TEST_F(SigValidate, SignaturesMadeByOpensslValidate) {
    for (const char* name : {"openssl-kind2.pdf", "openssl-kind3.pdf"}) {
        SCOPED_TRACE(name);
        Validation v = ValidateField(Copy(name, "doc.pdf"), "Sig1");
        EXPECT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.digest, kSigValTrue);
        EXPECT_EQ(v.id, 4);
    }
}

TEST_F(SigValidate, TheLayerDigestsWhatTheHandlerDoesNotReadAndOnlyOnce) {
    std::string path = Copy("form.pdf", "doc.pdf");
    SignField(path, SignOptions{});
    Ranges ranges = ReadRanges(path);
    // A detached signature under a handler that does not digest: the layer's SHA-256.
    handler->opt.pkcs7DetachedDigest = false;
    Validation v = ValidateField(path, "Sig1");
    EXPECT_TRUE(v.ok) << v.error;
    ASSERT_FALSE(handler->verifies.empty());
    EXPECT_EQ(handler->verifies.back().digestMethod, 3);
    EXPECT_EQ(handler->digestsSeen.back(), Hex(Digest(ranges.bytes, "SHA256")));
    // With the capability the request carries no digest.
    handler->opt.pkcs7DetachedDigest = true;
    ValidateField(path, "Sig1");
    EXPECT_EQ(handler->verifies.back().digest, nullptr);
    EXPECT_EQ(handler->verifies.back().digestMethod, 0);

    // Kind 3 is digested with SHA-1, whatever it was signed with; twice validated, once read.
    std::string path3 = Copy("form.pdf", "doc3.pdf");
    SignOptions o;
    o.kind = 3;
    o.digest = 5;
    SignField(path3, o);
    Ranges r3 = ReadRanges(path3);
    CPDDoc doc = Open(path3);
    CSigDict sd;
    Bind(sd, doc, Field(doc, "Sig1").DictGet(QelAtom("V")));
    sd.Load();
    sd.Validate(&handler->rec, handler->rec.engine);
    EXPECT_EQ(handler->verifies.back().digestMethod, 2);
    EXPECT_EQ(handler->digestsSeen.back(), Hex(Digest(r3.bytes, "SHA1")));
    uint64_t reads = tarv::host::Host::Get().CallCount("TelvorHFT", TarvTelvor::kStreamRead);
    sd.Validate(&handler->rec, handler->rec.engine);
    EXPECT_TRUE(handler->lastVerified);
    // The second pass reads only /Contents.
    EXPECT_EQ(tarv::host::Host::Get().CallCount("TelvorHFT", TarvTelvor::kStreamRead), reads + 1);
}

TEST_F(SigValidate, ASigningTimeBeyondTheClockSkewIsRefused) {
    std::string path = Copy("form.pdf", "doc.pdf");
    SignField(path, SignOptions{});
    handler->opt.reportTime = PdfDateIn(60);
    EXPECT_TRUE(ValidateField(path, "Sig1").ok);
    handler->opt.reportTime = PdfDateIn(66);
    Validation v = ValidateField(path, "Sig1");
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.messageId, SigIds("IDS_ErrSigInvalidSignDate"));
    EXPECT_EQ(v.error, "SigDict invalid");
    EXPECT_EQ(v.digest, 0); // the signature information was reset to unbound
    EXPECT_EQ(v.id, 1);
}

TEST_F(SigValidate, NewerDictionaryVersionsAreRefusedWithTheirNumber) {
    std::string path = Copy("form.pdf", "doc.pdf");
    SignField(path, SignOptions{});
    CPDDoc doc = Open(path);
    CSigDict sd;
    Bind(sd, doc, Field(doc, "Sig1").DictGet(QelAtom("V")));
    sd.Load();
    for (auto [v, text] : {std::pair{2, "SigDictV:2"}, std::pair{26, "SigDictV:1A"}}) {
        sd.version = v;
        try {
            sd.Validate(&handler->rec, handler->rec.engine);
            ADD_FAILURE() << "validated";
        } catch (const revision_error& e) {
            EXPECT_EQ(Utf8(e.Message()), text);
            EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrSignVersionNewVersion"));
            EXPECT_EQ(e.Version(), 0xFFFFFFFFu);
            // These refusals carry no source position.
            EXPECT_EQ(e.File(), nullptr);
            EXPECT_EQ(e.Line(), 0);
        }
    }
    sd.version = 1;
    EXPECT_NO_THROW(sd.Validate(&handler->rec, handler->rec.engine));
}

TEST_F(SigValidate, ACertificationThenAnApprovalBothValidate) {
    std::string path = Copy("form.pdf", "doc.pdf");
    SignOptions cert;
    cert.certify = 2;
    SignField(path, cert);
    SignOptions approval;
    approval.field = "Sig2";
    SignField(path, approval);
    ExpectQpdfCheck(path);
    Validation c = ValidateField(path, "Sig1", 2);
    EXPECT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.digest, kSigValTrue);
    EXPECT_EQ(c.obj, kSigValTrue); // the DocMDP reference verified
    Validation a = ValidateField(path, "Sig2");
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.digest, kSigValTrue);
    EXPECT_EQ(a.obj, kSigValUnused);
    // /Perms names the certification, at level 2.
    WriteFile(Path("perms.py"), "import sys, pikepdf\n"
                                "p = pikepdf.open(sys.argv[1])\n"
                                "s = p.Root.Perms.DocMDP\n"
                                "print(s.objgen == p.Root.AcroForm.Fields[0].V.objgen,"
                                " int(s.Reference[0].TransformParams.P))\n");
    EXPECT_EQ(Shell("/usr/bin/python3 " + Quote(Path("perms.py")) + " " + Quote(path)).out,
              "True 2\n");
    // A certification at level 1 forbids the approval that follows it.
    std::string strict = Copy("form.pdf", "strict.pdf");
    cert.certify = 1;
    SignField(strict, cert);
    SignField(strict, approval);
    EXPECT_EQ(ValidateField(strict, "Sig1", 2).obj, kSigValFalse);
}

struct Variant {
    const char* file;
    const char* error; // the failure's text, or null when Validate returns
    int32_t digest;    // with Validate returning
    int32_t obj;
    int32_t level = 0;       // the certification's level: the comparator is asked as well
    const char* change = ""; // the change it finds first
};

TEST_F(SigValidate, EachVariantOfASignedFormGetsItsOwnVerdict) {
    const char* range = "SigDict /ByteRange value";
    const char* contents = "SigDict /Contents illegal data";
    const Variant table[] = {
        {"openssl-kind2.pdf", nullptr, kSigValTrue, kSigValUnused},
        {"var-byte.pdf", nullptr, kSigValFalse, kSigValUnused},
        {"var-range-not-from-0.pdf", range},
        {"var-range-odd-gap.pdf", range},
        {"var-range-negative.pdf", range},
        {"var-range-past-end.pdf", range},
        {"var-range-real.pdf", range},
        {"var-range-five.pdf", range},
        {"var-range-indirect.pdf", range},
        {"var-contents-moved.pdf", contents},
        {"var-contents-wrapped.pdf", contents},
        {"cert-p1.pdf", nullptr, kSigValTrue, kSigValTrue, 1},
        {"cert-p1-dss.pdf", nullptr, kSigValTrue, kSigValTrue, 1},
        {"cert-p1-form.pdf", nullptr, kSigValTrue, kSigValFalse, 1, "the value of Name"},
        {"cert-p1-annot.pdf", nullptr, kSigValTrue, kSigValFalse, 1, "the annotations of page 1"},
        {"cert-p1-page.pdf", nullptr, kSigValTrue, kSigValFalse, 1, "page 1"},
        {"cert-p2.pdf", nullptr, kSigValTrue, kSigValTrue, 2},
        {"cert-p2-dss.pdf", nullptr, kSigValTrue, kSigValTrue, 2},
        {"cert-p2-form.pdf", nullptr, kSigValTrue, kSigValTrue, 2},
        {"cert-p2-annot.pdf", nullptr, kSigValTrue, kSigValFalse, 2, "the annotations of page 1"},
        {"cert-p2-page.pdf", nullptr, kSigValTrue, kSigValFalse, 2, "page 1"},
        {"cert-p3.pdf", nullptr, kSigValTrue, kSigValTrue, 3},
        {"cert-p3-dss.pdf", nullptr, kSigValTrue, kSigValTrue, 3},
        {"cert-p3-form.pdf", nullptr, kSigValTrue, kSigValTrue, 3},
        {"cert-p3-annot.pdf", nullptr, kSigValTrue, kSigValTrue, 3},
        {"cert-p3-page.pdf", nullptr, kSigValTrue, kSigValFalse, 3, "page 1"},
        {"cert-p2-shadow.pdf", nullptr, kSigValTrue, kSigValFalse, 2, "the catalogue's /Perms"},
        {"cert-p2-broken.pdf", nullptr, kSigValTrue, kSigValFalse, 2,
         "the file cannot be compared"},
    };
    for (const Variant& c : table) {
        SCOPED_TRACE(c.file);
        Validation v = ValidateField(Copy(c.file, "doc.pdf"), "Sig1",
                                     std::string(c.file).rfind("cert", 0) == 0 ? 2 : 1);
        if (c.error) {
            EXPECT_FALSE(v.ok);
            EXPECT_EQ(v.error, c.error);
            EXPECT_EQ(v.messageId, SigIds("IDS_ErrSigInvalidData"));
            continue;
        }
        EXPECT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.digest, c.digest);
        EXPECT_EQ(v.obj, c.obj);
        if (!c.level) continue;
        // What the comparator found, asked directly about the signed revision.
        std::string file = ReadFile(DataDir() / c.file);
        Ranges r = ReadRanges(Path("doc.pdf"));
        ASSERT_EQ(r.range.size(), 4u);
        tarv::host::sig::ChangeLimits limits;
        limits.docMDP = c.level;
        tarv::host::sig::Comparison found = tarv::host::sig::CompareRevisions(
            std::make_shared<const std::string>(file), r.range[2] + r.range[3], limits);
        EXPECT_EQ(found.allowed, c.obj == kSigValTrue);
        EXPECT_EQ(found.change.rfind(c.change, 0), 0u) << found.change;
    }
}

} // namespace
