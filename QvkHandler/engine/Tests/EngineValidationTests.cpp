// The engine validates signatures it made: the status table of digest and identity (valid,
// one byte changed, untrusted root, expired signer, the user's own ID).
#include "EngineTestSupport.h"

using namespace enginetest;
using namespace sigtest;

namespace {

TEST_F(EngineTest, ValidationTable) {
    struct Case {
        const char* name;
        const char* id;       // the signer's file
        bool trustRoot;       // the test root trusted for the run
        bool changeByte;      // one signed byte changed after signing
        bool signerIsOwnID;   // the signer's file stays among the user's IDs
        int32_t digest, idPriv;
    } cases[] = {
        // No revocation information: the identity is assumed valid.
        {"valid", "user", true, false, false, 7, 11},
        {"one byte changed", "user", true, true, false, 6, 11},
        {"untrusted root", "user", false, false, false, 7, 5},
        {"expired signer", "expired", true, false, false, 7, 3},
        {"own ID", "user", true, false, true, 7, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewEngine();
        ASSERT_TRUE(AddFile(c.id));
        LogIn(c.id);
        // The chooser passes over IDs that are not valid now; the default is taken as it is.
        engine->SetDefaultCredential(engine->DigitalIDs().at(0), QvkHandler::kUseSign);
        const std::string path = Copy("form.pdf", std::string(c.id) + ".pdf");
        SignOptions o;
        o.kind = 2;
        o.password = std::string(c.id) + "-pass";
        ASSERT_TRUE(SignWithEngine(path, o).begun) << Exception();
        if (c.changeByte) ChangeSignedByte(path);
        NewEngine();
        if (c.signerIsOwnID) {
            ASSERT_TRUE(AddFile(c.id));
        }
        QvkHandler::SetTrustedCertificates(c.trustRoot ? std::vector<HxUtil::CMemBlob>{ids.Der("root.der")}
                                                      : std::vector<HxUtil::CMemBlob>{});
        const Status s = ValidateWithEngine(path);
        EXPECT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.digest, c.digest);
        EXPECT_EQ(s.idPriv, c.idPriv);
    }
}

} // namespace
