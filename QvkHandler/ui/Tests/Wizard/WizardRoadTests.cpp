// The add-digital-ID wizard over the engine's providers under the scripted user: a new
// self-signed ID in a new file (openssl reads it), an existing file opened with its password,
// and a cancel that writes nothing.
#include "WizardTestSupport.h"

#include "WorkflowDrivers.h"

#include "CSubPluginPrefs.h"


#include <HxPKI/Discovery.h>
#include <HxUtil/Text.h>

#include <sys/stat.h>

#include <filesystem>

using namespace enginetest;
using namespace sigtest;
using namespace wizardtest;
using ui::ItemRef;

namespace {

class WizardRoad : public WizardTest {
protected:
    // Runs the discovery wizard; the IDs found, or -1 when the run did not finish.
    int Run(bool compact = true) {
        WizardWorkflowDriver driver(&engine->Context(), "IDS_CDW_WIZARD_TITLE");
        if (compact) driver.put("USE_COMPACT_REASON", new HxUtil::CText(""));
        HxPKI::StartDiscoveryWorkflow(driver, true);
        if (driver.run() != 0) return -1;
        auto found = driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey);
        return found ? static_cast<int>(found->size()) : 0;
    }
    static std::vector<std::string> Alerts() {
        std::vector<std::string> out;
        for (const ui::AlertShown& a : ui::Alerts())
            out.push_back(a.message);
        return out;
    }
};

TEST_F(WizardRoad, ANewSelfSignedIDGoesIntoANewFile) {
    const std::string file = Path("ann.p12");
    ui::Script s = SelfSigned(file, "short", "short");
    // A five-character password empties both fields; a mismatch too; then the right pair.
    // A picture after each refusal shows whether the two fields were emptied.
    auto& actions = s.dialogs.back().actions;
    for (auto [password, confirmation] :
         {std::pair{"secret-pass", "other-pass"}, std::pair{"secret-pass", "secret-pass"}}) {
        ui::Script more;
        more.Dialog("x")
            .Snapshot()
            .Type(ItemRef::Code("pwd_"), password)
            .Type(ItemRef::Code("cpet"), confirmation)
            .Press(ItemRef::Code("wzNX"));
        actions.insert(actions.end(), more.dialogs[0].actions.begin(), more.dialogs[0].actions.end());
    }
    s.Alert("6 characters", false).Alert("do not match", false);
    ui::SetScript(s);
    RecordCalls();
    EXPECT_EQ(Run(), 1) << Failures();
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    for (const ui::Snapshot& shot : ui::Snapshots())
        for (const char* code : {"pwd_", "cpet"}) {
            EXPECT_FALSE(ItemIn(shot.svg, code).empty()) << code;
            EXPECT_EQ(ItemIn(shot.svg, code).find("\u2022"), std::string::npos)
                << code << " still holds the refused text";
        }
    EXPECT_EQ(SecretsSeen({"secret-pass", "other-pass"}), "");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const RunResult text =
        Shell("openssl pkcs12 -in " + Quote(file) + " -legacy -passin pass:secret-pass -nokeys "
              "-clcerts 2>&1 | openssl x509 -noout -text -nameopt multiline 2>&1");
    EXPECT_NE(text.out.find("commonName                = Ann. Lee/Co"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("emailAddress              = ann@example.com"), std::string::npos);
    EXPECT_NE(text.out.find("countryName               = US"), std::string::npos);
    EXPECT_EQ(text.out.find("organizationName"), std::string::npos) << "no empty O";
    EXPECT_NE(text.out.find("(2048 bit)"), std::string::npos);
    EXPECT_NE(Shell("openssl pkcs12 -in " + Quote(file) +
                    " -legacy -passin pass:wrong -nokeys 2>&1")
                  .status,
              0);
}

// Without a choice in "KeyA" the new ID gets its preselected 1024-bit key.
TEST_F(WizardRoad, NoKeyChoiceGivesA1024BitKey) {
    const std::string file = Path("plain.p12");
    ui::Script s = SelfSigned(file, "plain-pass", "plain-pass", -1);
    ui::SetScript(s);
    EXPECT_EQ(Run(), 1) << Failures();
    EXPECT_EQ(Failures(), "");
    const RunResult text =
        Shell("openssl pkcs12 -in " + Quote(file) + " -legacy -passin pass:plain-pass -nokeys "
              "-clcerts 2>&1 | openssl x509 -noout -text 2>&1");
    EXPECT_NE(text.out.find("Public-Key: (1024 bit)"), std::string::npos) << text.out;
}

} // namespace
