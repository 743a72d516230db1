// Passwords, PLAIN messages, answers and holder-of-key keys leave no trace: with every log
// level on, neither the log, the peer's output, the test's standard error nor the profile
// holds any of them after logins of every kind.
#include "AuthTestSupport.h"
#include "ScopedEnv.h"
#include "SecretForms.h"

#include <HxAuth/QnASteps.h>
#include <HxUtil/HolderPtr.h>
#include <HxUtil/Logger.h>
#include <RC/SamlTokens.h>

#include <WorkflowTestDriver.h>

#include <unistd.h>

namespace {

using namespace authtest;

// Encodes three bytes at a time as four digits and pads a short last group. For "a" n is 0x610000,
// whose top two groups of six bits are 24 and 16, giving "YQ==".
std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to an unsigned byte comes first; a negative char would otherwise spread its
        // sign over the upper bits of n.
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

class Secrets : public LoginPeerTest {};

// Runs logins and a token round trip with logging and standard error directed into files, then
// searches those files for each secret. Whether a login succeeds does not matter here, so its
// exceptions are swallowed.
TEST_F(Secrets, NoneIsLoggedOrWritten) {
    const std::string profile = dir / "profile";
    std::filesystem::create_directories(profile);
    const tarv::testing::ScopedEnv home("TARVIX_HOME", profile);
    HxUtil::Logger& logger = HxUtil::Logger::Instance();
    logger.SetLevelMask(0xFFFFFFFF);
    HxUtil::CHolderPtr<HxUtil::ILoggerSink> sink(new HxUtil::FileLoggerSink((dir / "log").c_str(), true, false));
    logger.AddSink(sink);
    const std::string errPath = dir / "stderr";
    // Text still buffered belongs to the real standard error and must leave before the descriptor
    // is redirected.
    fflush(stderr);
    int saved = dup(2);
    FILE* err = fopen(errPath.c_str(), "w");
    // Replacing descriptor 2 itself also catches what libraries and child processes write, not
    // only output through stderr. The saved duplicate is used to undo this.
    dup2(fileno(err), 2);

    // With -p the tool reads the password from its input, so it does not appear on the command
    // line.
    testtools::RunTool("saslpasswd2 -f " + (dir / "sasldb") + " -c -p -a sample -u example.org alice", "Pw-0c1f3a");
    std::vector<std::string> secrets = {"Pw-0c1f3a", "Wrong-9e2b", "Answer-77d1", "Answer-5a3c"};
    // This is the PLAIN message as it travels. The explicit length is needed because the text
    // starts with a zero byte: 1 + 5 + 1 + 9 = 16, and 17 for the longer password below.
    secrets.push_back(Base64(std::string("\0alice\0Pw-0c1f3a", 16)));
    secrets.push_back(Base64(std::string("\0alice\0Wrong-9e2b", 17)));
    HxAuth::PlainAuthMechanism plain;
    HxAuth::QnAAuthMechanism qna;
    Replies(R"([{"kind": "sasl", "plain": true}])");
    // One right and one wrong password, so both an accepted and a refused login are covered.
    for (const char* password : {"Pw-0c1f3a", "Wrong-9e2b"}) {
        auto x = Exchange();
        workflowtest::TestDriver driver(pki.get(), [&](HxUtil::IWorkflowStep& s) {
            auto& step = dynamic_cast<HxAuth::PlainAuthWorkflowStep&>(s);
            step.SetPrincipal(HxUtil::CText("alice"));
            step.SetPassword(HxUtil::CText(password));
        });
        x->SetMechanism(&plain);
        plain.CreateSteps(*x, driver);
        try {
            driver.run();
        } catch (const HxUtil::ChainedException&) {
        }
    }
    // The first reply asks two questions and the second rejects the answers, so the path after a
    // failed answer is searched for traces too.
    Replies(R"([{"kind": "sasl", "qna": {"questions": [["a", "A?"], ["b", "B?"]]}}, {"kind": "sasl", "status": "Abort", "error": {"code": "Tqrv:InvalidCredentials"}}])");
    {
        auto x = Exchange();
        x->SetMechanism(&qna);
        x->Restart();
        workflowtest::TestDriver driver(pki.get(), [&](HxUtil::IWorkflowStep& s) {
            auto& step = dynamic_cast<HxAuth::QnAWorkflowStepImpl&>(s);
            auto it = step.QnAsBegin();
            it->SetAnswer("Answer-77d1");
            ++it;
            it->SetAnswer("Answer-5a3c");
        });
        qna.CreateSteps(*x, driver);
        try {
            driver.run();
        } catch (const HxUtil::ChainedException&) {
        }
    }
    // A holder-of-key token read and written.
    const std::string key = dir / "key.pem", der = dir / "key.der";
    Sh("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + key + " 2>/dev/null");
    Sh("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + key + " -out " + der);
    std::string keyBytes = testtools::ReadFile(der);
    // A short piece can be found even if the whole key were broken over lines. Offset 64 is a
    // multiple of four, so the 48 characters stand for bytes 48 to 83 of the key.
    secrets.push_back(Base64(keyBytes).substr(64, 48));
    {
        auto* g = RC::SoapNew(ctx, soap_new_tqrv__SecurityTokenOrvaneSAMLHoK);
        g->PrivKey = RC::NewBase64(ctx, Bytes(keyBytes));
        std::string assertion = "<saml:Assertion xmlns:saml=\"urn:oasis:names:tc:SAML:1.0:assertion\">"
                                "<saml:AuthenticationStatement><saml:Subject><saml:NameIdentifier>k"
                                "</saml:NameIdentifier></saml:Subject></saml:AuthenticationStatement></saml:Assertion>";
        g->__any = RC::CopyToContext(ctx, assertion.data(), assertion.size());
        RC::SamlHoKAuth token(ctx, g);
        token.ToSoap();
    }
    std::filesystem::remove(key);
    std::filesystem::remove(der);

    // Buffered text has to reach the file before the descriptor is restored. Restoring comes
    // before the checks, so their failure messages go to the real standard error.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(err);
    EXPECT_EQ(Requests().size(), 5u) << "two PLAIN logins, a challenge, the answers and the restart";
    // If there were no log, the search below would find nothing and pass for the wrong reason.
    ASSERT_TRUE(std::filesystem::exists(dir / "log"));
    for (const std::string& secret : secrets) {
        // The first three places are files and the last is a directory. With seven secrets this
        // makes 28 searches, each of which must return an empty list.
        for (const std::string& where : {dir / "log", dir / "peer.log", errPath, profile}) {
            SCOPED_TRACE(secret + " in " + where);
            EXPECT_EQ(secretforms::FilesHolding(where, secret), std::vector<std::string>{});
        }
    }
}

} // namespace
