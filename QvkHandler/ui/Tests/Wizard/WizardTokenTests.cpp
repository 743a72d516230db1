// The wizard's token road over two SoftHSM2 tokens (a configuration and token folder of the
// test's own): the interface page offers the device, the token pop-up lists both labels and
// its details follow the choice, a wrong PIN keeps the page, the finish page lists the
// token's certificate, and the token's objects are as they were (pkcs11-tool).
#include "WizardTestSupport.h"

#include "WorkflowDrivers.h"



#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace enginetest;
using namespace sigtest;
using namespace wizardtest;
using ui::ItemRef;

namespace {

// Both the engine, through AddModule, and the pkcs11-tool commands load this same library, so the
// wizard and the checks around it see the same tokens.
constexpr const char* kSoftHsm = "/usr/lib/softhsm/libsofthsm2.so";


// Gives each test its own token store holding two tokens, "Token Alpha" and "Token Beta", each
// with one certificate and its private key under the PIN 1234.
class WizardTokens : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        const auto tokens = scratch.Path() / "tokens";
        std::filesystem::create_directories(tokens);
        std::ofstream(scratch.Path() / "softhsm2.conf")
            << "directories.tokendir = " << tokens.string()
            << "\nobjectstore.backend = file\nlog.level = ERROR\n";
        // Set before anything here loads the module; the commands run by Shell inherit it, so they
        // too use the scratch folder and not the machine's own tokens.
        setenv("SOFTHSM2_CONF", (scratch.Path() / "softhsm2.conf").c_str(), 1);
        const std::string d = Quote(scratch.Path().string());
        for (const char* who : {"Alpha", "Beta"}) {
            const std::string w = who;
            // The steps are chained with && so the first failure gives a non-zero status. $o stays
            // unquoted on purpose: the shell splits "Alpha.der --type cert" into a file name and
            // an option. Certificate and key share id 01, which ties them together as a pair.
            const RunResult made = Shell(
                "cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout " + w +
                ".key -subj '/CN=Token " + w + "' -days 30 -outform DER -out " + w +
                ".der 2>&1 && openssl pkcs8 -topk8 -nocrypt -in " + w + ".key -outform DER -out " +
                w + ".p8 && softhsm2-util --init-token --free --label 'Token " + w +
                "' --so-pin 87654321 --pin 1234 >/dev/null && for o in '" + w +
                ".der --type cert' '" + w + ".p8 --type privkey'; do pkcs11-tool --module " +
                kSoftHsm + " --token-label 'Token " + w +
                "' --login --pin 1234 --write-object $o --id 01 --label 'Token " + w +
                "' >/dev/null 2>&1 || exit 1; done");
            // A fatal failure in SetUp keeps the test body from running on half-made tokens.
            ASSERT_EQ(made.status, 0) << made.out;
        }
    }
    void TearDown() override {
        WizardTest::TearDown();
        unsetenv("SOFTHSM2_CONF");
    }
    // Logs in so that private objects are listed as well; the raw text is returned for comparing
    // two moments.
    std::string Objects(const char* label) {
        return Shell(std::string("pkcs11-tool --module ") + kSoftHsm + " --token-label '" + label +
                     "' --login --pin 1234 --list-objects 2>&1")
            .out;
    }
    tarv::testing::ScratchDir scratch;
};

TEST_F(WizardTokens, ATokenIsChosenFromThePopUpAndOpenedWithItsPIN) {
    PKCS11::CredentialProvider::FromContext(engine->Context())
        .AddModule(engine->Context(), HxUtil::CText(kSoftHsm));
    // Taken before the wizard runs, as the baseline for the comparison at the end.
    const std::string before = Objects("Token Beta");
    // The pictures are numbered by their order here: 0 the interface page, 1 Alpha chosen, 2 Beta
    // chosen, 3 after the wrong PIN, 4 after the right one. A Snapshot added or moved shifts the
    // indices used below.
    ui::Script s;
    s.Dialog("#20142")
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Tick(ItemRef::Label("PKCS#11 device"))
        .Press(ItemRef::Code("wzNX"))
        .Select(ItemRef::Code("ppup"), "Token Alpha")
        .Snapshot()
        .Select(ItemRef::Code("ppup"), "Token Beta")
        .Snapshot()
        .Type(ItemRef::Code("pswd"), "97531")
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Type(ItemRef::Code("pswd"), "1234")
        .Press(ItemRef::Code("wzNX"))
        .Snapshot()
        .Press(ItemRef::Code("wzNX"));
    ui::SetScript(s);
    RecordCalls();
    WizardWorkflowDriver driver(&engine->Context(), "IDS_CDW_WIZARD_TITLE");
    HxPKI::StartDiscoveryWorkflow(driver, true);
    EXPECT_EQ(driver.run(), 0);
    // WizardTest installs a failure handler that does nothing, so a script step that fails shows
    // up only through this list.
    EXPECT_EQ(ui::Failures().size(), 0u) << (ui::Failures().empty() ? "" : ui::Failures()[0]);
    const auto& shots = ui::Snapshots();
    // Fatal, because the checks below index the pictures up to 4.
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_NE(shots[0].svg.find("PKCS#11 device"), std::string::npos) << "the interface page";
    // Both labels are in the pop-up (each can be chosen); the details follow the choice.
    const std::string popup = ItemIn(shots[1].svg, "ppup");
    EXPECT_NE(popup.find("Token Alpha"), std::string::npos) << popup;
    EXPECT_NE(ItemIn(shots[1].svg, "mnfr").find("SoftHSM"), std::string::npos);
    EXPECT_NE(ItemIn(shots[1].svg, "modl").find("SoftHSM"), std::string::npos);
    EXPECT_NE(ItemIn(shots[2].svg, "ppup").find("Token Beta"), std::string::npos);
    EXPECT_NE(ItemIn(shots[2].svg, "sern").find_first_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(ItemIn(shots[2].svg, "sern"), ItemIn(shots[1].svg, "sern"))
        << "the serial number follows the choice";
    // ItemIn returns "" for an item that is not drawn, so a non-empty result means the PIN field
    // is still there.
    EXPECT_FALSE(ItemIn(shots[3].svg, "pswd").empty()) << "a wrong PIN keeps the page";
    EXPECT_NE(shots[4].svg.find("Token Beta"), std::string::npos) << "the finish page lists it";
    auto found = driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey);
    ASSERT_TRUE(found);
    // Only Beta was opened, so its one certificate is the whole result.
    EXPECT_EQ(found->size(), 1u);
    EXPECT_EQ(Objects("Token Beta"), before) << "the token is as it was";
    EXPECT_EQ(SecretsSeen({"97531"}), "") << "the refused PIN";
}

} // namespace
