// Signing preparation: the digest method and the format settled between the script's options,
// the layer's preferences and the handler's capabilities, then the signer's authentication.
#include "SigTestSupport.h"

#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"

#include "HostAccess.h"

#include <map>

namespace {

using namespace sigtest;

// The layer's preferences as a test sets them.
struct TestPrefs : ISigLayerPrefs {
    std::map<std::string, int32_t> ints;
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> atoms;
    bool GetInt(const char* key, int32_t* v) override {
        auto it = ints.find(key);
        if (it == ints.end()) return false;
        *v = it->second;
        return true;
    }
    bool GetBool(const char* key, bool* v) override {
        auto it = bools.find(key);
        if (it == bools.end()) return false;
        *v = it->second;
        return true;
    }
    bool GetAtom(const char* key, TarvAtom* v) override {
        auto it = atoms.find(key);
        if (it == atoms.end()) return false;
        *v = HostAtom(it->second.c_str());
        return true;
    }
};

struct PrepareCase {
    const char* name;
    std::function<void(HandlerOptions&)> handler;
    const char* scriptSubFilter;
    const char* scriptDigest;
    std::map<std::string, std::string> prefs; // atom preferences; empty: no global state
    int32_t kind;                             // expected, when no error
    int32_t digest;
    const char* error; // a text the failure's message contains, or null
};

class SigPrepare : public SigTest {
protected:
    void TearDown() override {
        SetSigLayerPrefs(nullptr);
        SigTest::TearDown();
    }
};

TEST_F(SigPrepare, FormatAndDigestFollowScriptPreferencesAndTheHandler) {
    const PrepareCase cases[] = {
        {"defaults with SHA-256", [](HandlerOptions&) {}, nullptr, nullptr, {}, 2, 3, nullptr},
        {"no SHA-256",
         [](HandlerOptions& o) { o.sha256 = false; },
         nullptr,
         nullptr,
         {},
         2,
         2,
         nullptr},
        {"MD5 is not asked",
         [](HandlerOptions& o) { o.sha256 = false; },
         nullptr,
         "MD5",
         {},
         2,
         1,
         nullptr},
        {"SHA512 without the capability",
         [](HandlerOptions& o) { o.sha512 = false; },
         nullptr,
         "SHA512",
         {},
         0,
         0,
         "(Test.Tarv, SHA512)"},
        {"PKCS#1 without the capability",
         [](HandlerOptions& o) { o.pkcs1 = false; },
         "orvq.x509.rsa_sha1",
         nullptr,
         {},
         0,
         0,
         "(Test.Tarv, orvq.x509.rsa_sha1)"},
        {"SignFormat orvq.pkcs7.sha1, PKCS#1 only",
         [](HandlerOptions& o) { o.pkcs7 = false; },
         nullptr,
         nullptr,
         {{"RizOre:SignFormat", "orvq.pkcs7.sha1"}},
         1,
         3,
         nullptr},
        {"SignFormat orvq.pkcs7.sha1, neither",
         [](HandlerOptions& o) { o.pkcs7 = o.pkcs1 = false; },
         nullptr,
         nullptr,
         {{"RizOre:SignFormat", "orvq.pkcs7.sha1"}},
         0,
         0,
         "(Test.Tarv)"},
        {"an unknown script format leaves it to the handler",
         [](HandlerOptions& o) { o.subFilter = "orvq.pkcs7.sha1"; },
         "orvq.unknown",
         nullptr,
         {},
         3,
         3,
         nullptr},
        {"SignHash SHA384",
         [](HandlerOptions&) {},
         nullptr,
         nullptr,
         {{"RizOre:SignHash", "SHA384"}},
         2,
         4,
         nullptr},
        {"the handler's PKCS#1 preference",
         [](HandlerOptions& o) { o.subFilter = "orvq.x509.rsa_sha1"; },
         nullptr,
         nullptr,
         {},
         1,
         3,
         nullptr},
    };
    for (const PrepareCase& c : cases) {
        SCOPED_TRACE(c.name);
        handler = std::make_unique<TestHandler>();
        c.handler(handler->opt);
        TestPrefs prefs;
        prefs.atoms = c.prefs;
        SetSigLayerPrefs(c.prefs.empty() ? nullptr : &prefs);
        CHxCab options;
        if (c.scriptSubFilter)
            options.PutText("subFilter",
                            CHxText(c.scriptSubFilter, TextEncoding::Viewer8Bit).Text());
        if (c.scriptDigest)
            options.PutText("digestMethod",
                            CHxText(c.scriptDigest, TextEncoding::Viewer8Bit).Text());
        CSigDict sd;
        SignTargetRecord target{sizeof(SignTargetRecord), 1, nullptr, nullptr, {}};
        try {
            bool ok = sd.BeginSign(&handler->rec, handler->rec.engine, 1, &target, 0, nullptr,
                                   options, nullptr);
            EXPECT_EQ(c.error, nullptr) << "no failure";
            EXPECT_TRUE(ok);
            EXPECT_EQ(sd.subFilterKind, c.kind);
            EXPECT_EQ(sd.digestMethod, c.digest);
            ASSERT_EQ(handler->auths.size(), 1u);
            EXPECT_EQ(handler->auths[0].subFilterKind, c.kind);
            EXPECT_EQ(handler->auths[0].digestMethod, c.digest);
            EXPECT_EQ(handler->auths[0].signedObject, 1);
            EXPECT_EQ(handler->auths[0].size, sizeof(SigningRequest));
        } catch (const general_error& e) {
            ASSERT_NE(c.error, nullptr) << ErrorText(e);
            std::string text = ErrorText(e);
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
            EXPECT_EQ(text.rfind("This feature is not supported.(", 0), 0u) << text;
            EXPECT_TRUE(handler->auths.empty());
        }
        SetSigLayerPrefs(nullptr);
    }
}

TEST_F(SigPrepare, TheSignersNameAndTheSigningTimeGoIntoTheProperties) {
    SignTargetRecord target{sizeof(SignTargetRecord), 1, nullptr, nullptr, {}};
    {
        CSigDict sd;
        CHxCab options;
        options.PutText("reason", CHxText("Approved", TextEncoding::Viewer8Bit).Text());
        ASSERT_TRUE(sd.BeginSign(&handler->rec, handler->rec.engine, 1, &target, 0, nullptr,
                                 options, nullptr));
        EXPECT_EQ(Utf8(CHxText(sd.properties.GetTextRef("Name"))), "Alice Signer");
        EXPECT_EQ(Utf8(CHxText(sd.properties.GetTextRef("Reason"))), "Approved");
        std::string m = Utf8(CHxText(sd.properties.GetTextRef("M")));
        EXPECT_EQ(m.rfind("D:20", 0), 0u) << m;
        EXPECT_EQ(sd.authStatus, 1);
    }
    {
        // Without user interface a signer that still has to be chosen is not: false, quietly.
        handler->opt.loginState = 2;
        CSigDict sd;
        CHxCab options;
        EXPECT_FALSE(sd.BeginSign(&handler->rec, handler->rec.engine, 1, &target, 0, nullptr,
                                  options, nullptr));
        handler->opt.loginState = 1;
        handler->opt.status = 0; // the handler refuses
        EXPECT_FALSE(sd.BeginSign(&handler->rec, handler->rec.engine, 1, &target, 0, nullptr,
                                  options, nullptr));
        EXPECT_EQ(sd.authStatus, 0);
        handler->opt.status = 1;
        handler->opt.authResult = -5;
        try {
            sd.BeginSign(&handler->rec, handler->rec.engine, 1, &target, 0, nullptr, options,
                         nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const general_error& e) {
            EXPECT_EQ(ErrorText(e), "test handler failure -5");
        }
    }
}

TEST_F(SigPrepare, APkcs1SignatureCarriesTheCertificates) {
    std::string path = Copy("form.pdf", "doc.pdf");
    SignOptions o;
    o.kind = 1;
    SignField(path, o);
    WriteFile(Path("cert.py"), "import sys, pikepdf\n"
                               "p = pikepdf.open(sys.argv[1])\n"
                               "c = p.Root.AcroForm.Fields[0].V.Cert\n"
                               "print(len(c), bytes(c[0]).hex(), bytes(c[1]).hex())\n");
    RunResult r = Shell("/usr/bin/python3 " + Quote(Path("cert.py")) + " " + Quote(path));
    EXPECT_EQ(r.out, "2 " + Hex(handler->signerDer) + " " + Hex(handler->rootDer) + "\n");
}

} // namespace
