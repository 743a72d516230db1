// The engine signs and validates through the signature core: the user's digital ID from a
// PKCS#12 file (openssl pkcs12 -export -legacy) signs a form field in each format through the
// handler record's callbacks; qpdf, pikepdf, pdfsig and openssl judge the file.
#include "EngineTestSupport.h"

#include "RizOre/SigDict/SigInfo.h"

#include <HostTestViewer.h>

using namespace enginetest;
using namespace sigtest;

namespace {

class EngineSigning : public EngineTest {
protected:
    // Signs a copy of the form and judges the file; its ranges, kept in ranges.bin beside the
    // value in value.der.
    Ranges SignAndJudge(const std::string& name, const SignOptions& o) {
        const std::string path = Copy("form.pdf", name);
        EXPECT_TRUE(SignWithEngine(path, o).begun) << Exception();
        Ranges ranges = ExpectSignedFile(path, ReadFile(DataDir() / "form.pdf"));
        if (ranges.range.size() != 4) return ranges;
        WriteFile(Path("ranges.bin"), ranges.bytes);
        WriteFile(Path("value.der"), DerElement(ranges.contentsHex));
        return ranges;
    }
    // openssl cms -verify of value.der over ranges.bin against the test root.
    RunResult OpensslVerifiesDetached() {
        return Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                     " -content " + Quote(Path("ranges.bin")) + " -CAfile " +
                     Quote(ids.Path("root.pem")) + " -purpose any -out /dev/null 2>&1");
    }
};

TEST_F(EngineSigning, EachFormatSignsAFileTheIndependentToolsAccept) {
    LogInUser();
    for (int32_t kind : {2, 3, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const std::string name = "kind" + std::to_string(kind) + ".pdf", path = Path(name);
        SignOptions o;
        o.kind = kind;
        o.password = "user-pass";
        Ranges ranges = SignAndJudge(name, o);
        ASSERT_EQ(ranges.range.size(), 4u);
        const std::string root = ids.Path("root.pem");
        if (kind == 2) {
            RunResult v = OpensslVerifiesDetached();
            EXPECT_EQ(v.status, 0) << v.out;
        } else if (kind == 3) {
            RunResult content = Shell("openssl cms -verify -binary -inform DER -in " +
                                      Quote(Path("value.der")) + " -CAfile " + Quote(root) +
                                      " -purpose any -out " + Quote(Path("content.bin")) + " 2>&1");
            EXPECT_EQ(content.status, 0) << content.out;
            EXPECT_EQ(Hex(ReadFile(Path("content.bin"))), Hex(Digest(ranges.bytes, "SHA1")));
        } else {
            // The PKCS#1 value in its OCTET STRING, over the SHA-1 of the ranges.
            const std::string octets = DerElement(ranges.contentsHex);
            WriteFile(Path("sig.bin"), octets.substr(octets[1] & 0x80 ? 2 + (octets[1] & 0x7F) : 2));
            Shell("openssl x509 -in " + Quote(ids.Path("user.pem")) + " -pubkey -noout > " +
                  Quote(Path("pub.pem")));
            RunResult v = Shell("openssl dgst -sha1 -verify " + Quote(Path("pub.pem")) +
                                " -signature " + Quote(Path("sig.bin")) + " " +
                                Quote(Path("ranges.bin")));
            EXPECT_NE(v.out.find("Verified OK"), std::string::npos) << v.out;
        }
        RunResult pdfsig = Shell("pdfsig " + Quote(path) + " 2>&1");
        EXPECT_NE(pdfsig.out.find("Signature #1"), std::string::npos) << pdfsig.out;
        if (kind != 1) { // pdfsig reads the signer of CMS values only
            EXPECT_NE(pdfsig.out.find("Engine Test User"), std::string::npos) << pdfsig.out;
        }
        EXPECT_EQ(tarv::host::sig::OpenSigningSaves(), 0u);
    }
}

} // namespace

namespace {

TEST_F(EngineSigning, CertificationsAndDigestsOfDetachedSignatures) {
    LogInUser();
    struct Case {
        int32_t certify, digest;
        const char* digestName; // as openssl cms -cmsout -print names it
    } cases[] = {{0, 2, "sha1"}, {0, 4, "sha384"}, {0, 5, "sha512"},
                 {1, 3, "sha256"}, {2, 3, "sha256"}, {3, 3, "sha256"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("certify " + std::to_string(c.certify) + " digest " + c.digestName);
        const std::string name =
            std::string("doc-") + c.digestName + "-" + std::to_string(c.certify) + ".pdf";
        const std::string path = Path(name);
        SignOptions o;
        o.kind = 2;
        o.digest = c.digest;
        o.certify = c.certify;
        o.password = "user-pass";
        ASSERT_EQ(SignAndJudge(name, o).range.size(), 4u);
        RunResult v = OpensslVerifiesDetached();
        EXPECT_EQ(v.status, 0) << v.out;
        RunResult printed = Shell("openssl cms -cmsout -print -inform DER -in " +
                                  Quote(Path("value.der")) + " | grep -A1 digestAlgorithm");
        EXPECT_NE(printed.out.find(c.digestName), std::string::npos) << printed.out;
        if (c.certify) {
            RunResult perms = Shell("/usr/bin/python3 -c " +
                                    Quote("import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                                          "r=p.Root.AcroForm.Fields[0].V.Reference[0]; "
                                          "print(r.TransformMethod, int(r.TransformParams.P), "
                                          "'/DocMDP' in p.Root.Perms)") +
                                    " " + Quote(path));
            EXPECT_EQ(perms.out, "/DocMDP " + std::to_string(c.certify) + " True\n") << perms.out;
        }
        const Status s = ValidateWithEngine(path);
        EXPECT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.digest, 7);
    }
}

} // namespace
