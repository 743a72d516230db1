// The signing session's preparation through the handler record: what the document must become
// by the digest the request names.
#include "EngineTestSupport.h"

#include "EngineInternal.h"

#include "CHxCab.h"
#include "CHxText.h"

#include <functional>

using namespace enginetest;
using namespace sigtest;

namespace {

constexpr const char* kPolicy = "1.3.6.1.4.1.55555.1.1";

class EngineSignSession : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(AddFile("user"));
        NewEngine(true);
        begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
        auth = TarvCallbackProc<TarvHandlerAuthenticateProc>(rec.authenticateSigner);
    }
    // The DER of the file's certificate as hex.
    std::string CertHex(const std::string& id) { return Hex(ReadFile(ids.Path(id + ".der"))); }
    // Which test ID the engine signs with now: "user", "policy" or "" for none.
    std::string Current() {
        const HxPKI::Credential* id = engine->CurrentID();
        if (!id) return "";
        const HxUtil::CMemBlob der = id->GetCertificate().getEncoded();
        const std::string hex = Hex(der.Data(), der.Size());
        for (const char* name : {"user", "policy"})
            if (hex == CertHex(name)) return name;
        return "another";
    }
    HxPKI::Credential IDOf(const std::string& name) {
        for (HxPKI::Credential& id : engine->DigitalIDs()) {
            const HxUtil::CMemBlob der = id.GetCertificate().getEncoded();
            if (Hex(der.Data(), der.Size()) == CertHex(name)) return id;
        }
        ADD_FAILURE() << "no ID " << name;
        return engine->DigitalIDs().front();
    }
    // A signing request over fresh cabinets, the ID's password in its options.
    struct Request {
        CHxCab options, certificates, properties, build;
        SigningRequest rec{};
        Request(int32_t format, int32_t digest, const std::string& password) {
            if (!password.empty()) options.PutText("password", CHxText(password.c_str(), 0).Text());
            rec.size = sizeof rec;
            rec.options = options.Cab();
            rec.certificates = certificates.Cab();
            rec.properties = properties.Cab();
            rec.buildData = build.Cab();
            rec.subFilterKind = format;
            rec.digestMethod = digest;
        }
    };

    TarvHandlerBeginOperationProc begin = nullptr;
    TarvHandlerAuthenticateProc auth = nullptr;
};

TEST_F(EngineSignSession, TheDigestTheRequestNamesDecidesTheDocumentsVersion) {
    struct Case {
        int32_t format, digest;
        int32_t minor; // "PDFMinorVersion", 0 absent
        int32_t v;     // "V" of the signature dictionary, 0 absent
    } cases[] = {
        {2, 1, 0, 0}, {2, 2, 0, 0}, {2, 3, 6, 2}, {2, 4, 7, 2}, {2, 5, 7, 2}, {2, 6, 7, 2},
        // Formats 1 and 3 sign with SHA-1, yet the requirement follows the request.
        {1, 5, 7, 2}, {3, 5, 7, 2}, {3, 3, 6, 2}, {1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " digest " + std::to_string(c.digest));
        engine->SetDefaultCredential(IDOf("user"), QvkHandler::kUseSign);
        ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
        Request r(c.format, c.digest, "user-pass");
        ASSERT_EQ(auth(engine.get(), &r.rec), 1) << Exception();
        EXPECT_EQ(r.rec.loginState, 1u);
        EXPECT_EQ(r.properties.HasKey("PDFMinorVersion") ? r.properties.GetInt("PDFMinorVersion", -1)
                                                         : 0,
                  c.minor);
        EXPECT_EQ(r.build.HasKey("V") ? r.build.GetInt("V", -1) : 0, c.v);
        ASSERT_TRUE(r.certificates.HasKey(0));
        const HxUtil::CMemBlob first = r.certificates.GetBinary(0);
        EXPECT_EQ(Hex(first.Data(), first.Size()), CertHex("user"));
        EXPECT_EQ(engine->PerformOperation(3), 1);
    }
}

TEST_F(EngineSignSession, UnacceptableRequestsAreRefusedBeforeAnythingIsPrepared) {
    struct Case {
        int32_t format, digest;
        const char* code; // in the handler's error text: 0x30000180 digest, 0x30000181 format
    } cases[] = {{2, 0, "Error code: 805306752"}, {2, 7, "Error code: 805306752"}, {9, 9, "Error code: 805306752"},
                 {0, 3, "Error code: 805306753"}, {4, 3, "Error code: 805306753"}, {-1, 2, "Error code: 805306753"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " digest " + std::to_string(c.digest));
        ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
        Request r(c.format, c.digest, "user-pass");
        EXPECT_EQ(auth(engine.get(), &r.rec), -1);
        const std::string error = Exception();
        EXPECT_NE(error.find(c.code), std::string::npos) << error;
        EXPECT_EQ(r.rec.status, 0u) << "nothing reported";
        EXPECT_TRUE(r.certificates.IsEmpty() || !r.certificates.HasKey(0));
        EXPECT_FALSE(r.properties.HasKey("PDFMinorVersion"));
        EXPECT_EQ(engine->PerformOperation(3), 1);
    }
}

} // namespace
