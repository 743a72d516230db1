// Login code 3 (a new user) without user interface: a new self-signed ID goes only into a new
// file in a folder that exists; a request that names an existing file leaves it byte for byte
// as it was, and one without a path (the bytes of a file only, or nothing) adds nothing.
#include "EngineInternal.h"
#include "EngineTestSupport.h"

#include <HxCrypt/Certificates/CertParty.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

using namespace enginetest;
using namespace sigtest;

namespace {

class NewUserLogin : public EngineTest {
protected:
    int32_t NewUser(const std::function<void(CHxCab&)>& fill) {
        CHxCab params, rdn;
        rdn.PutText("cn", CHxText("New Person", TextEncoding::PDFText).Text());
        params.PutCab("oRDN", rdn.Handover());
        params.PutText("cPassword", CHxText("new-pass", TextEncoding::PDFText).Text());
        fill(params);
        return TarvCallbackProc<TarvHandlerLoginProc>(rec.login)(engine.get(), 3, params.Cab(),
                                                                0);
    }
    static void PutText(CHxCab& cab, const char* key, const std::string& value) {
        cab.PutText(key, CHxText(value.c_str(), TextEncoding::PDFText).Text());
    }
    size_t IDCount() { return engine->DigitalIDs().size(); }
};

TEST_F(NewUserLogin, ANewIDGoesOnlyIntoANewFile) {
    const std::string existing = Path("existing.p12");
    WriteFile(existing, ReadFile(ids.Path("user.p12")));
    const std::string pfxHex =
        Shell("od -An -tx1 -v " + Quote(ids.Path("user.p12")) + " | tr -d ' '").out;
    struct Case {
        const char* what;
        std::function<void(CHxCab&)> fill;
        int32_t result;    // 1 when the run made an ID, 0 when it made none, -2 for an error
        const char* error; // the identifier of the exception text, or null
        std::string made;  // the file the ID is saved in, empty for none
    } cases[] = {
        {"an existing file keeps its keys",
         [&](CHxCab& c) { PutText(c, "cDIPath", existing); }, -2, "IDS_CDW_CredFileOpenTrouble",
         ""},
        {"a folder that does not exist is not made",
         [&](CHxCab& c) { PutText(c, "cDIPath", Path("missing/new.p12")); }, -2,
         "IDS_CDW_CredFileOpenTrouble", ""},
        {"the bytes of a file without a path save nothing",
         [&](CHxCab& c) { PutText(c, "cPFX", pfxHex); }, 0, nullptr, ""},
        {"a new file in an existing folder", [&](CHxCab& c) { PutText(c, "cDIPath", Path("new.p12")); },
         1, nullptr, Path("new.p12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QvkHandler::ForgetDigitalIDFiles();
        NewEngine(true);
        EXPECT_EQ(NewUser(c.fill), c.result);
        EXPECT_EQ(Exception(),
                  c.error ? "[ " + QvkHandler::ResourceText(c.error) + " ]" : std::string());
        EXPECT_EQ(Shell("cmp " + Quote(existing) + " " + Quote(ids.Path("user.p12"))).status, 0)
            << "the existing file is byte for byte as it was";
        EXPECT_FALSE(std::filesystem::exists(Path("missing")));
        EXPECT_EQ(IDCount(), c.made.empty() ? 0u : 1u);
        if (c.made.empty()) continue;
        struct stat st {};
        ASSERT_EQ(stat(c.made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const RunResult subject =
            Shell("openssl pkcs12 -in " + Quote(c.made) +
                  " -legacy -passin pass:new-pass -nokeys -clcerts 2>&1 | openssl x509 -noout "
                  "-subject 2>&1");
        EXPECT_NE(subject.out.find("New Person"), std::string::npos) << subject.out;
    }
    engine.reset();
}

} // namespace
