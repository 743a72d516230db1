// The security settings a document's security data shows: without a default filter every
// permission and no algorithm line; with one, the code its list grants and the key lengths.
#include "RizOre/CSecurityData.h"
#include "RizOreDialogs/DocSecurityDialogs.h"

#include "Errors.h"

#include "DialogTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace dlgtest;
using ui::ItemRef;

namespace {

// Reaches the dialog through CSecurityData, which calls the view installed here. TearDown
// uninstalls it before the base class cleans up, so no later test inherits it.
struct SecurityDataSettings : DialogTest {
    void SetUp() override {
        DialogTest::SetUp();
        SetSecuritySettingsView(&RunRtkSecuritySettingsDialog);
    }
    void TearDown() override {
        SetSecuritySettingsView(nullptr);
        DialogTest::TearDown();
    }
    // Returns the raw dump. The tests search it for complete lines, tabs and line end included, so
    // a longer text that merely begins the same does not match.
    std::string Shown(CSecurityData& data) {
        const std::string path =
            (std::filesystem::temp_directory_path() /
             ("secdata-" + std::to_string(::getpid()) + ".txt"))
                .string();
        std::filesystem::remove(path);
        Script(ui::Script().Dialog("rtkSecuritySettings").Dump(path).Press(ItemRef::Id(1)));
        data.ShowSecuritySettings();
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        std::filesystem::remove(path);
        return s.str();
    }
};

// The permission bits are 0, yet everything shows as allowed: without a default filter they do not
// narrow the summary. The absent items are searched by bare code, which rules them out anywhere in
// the dump.
TEST_F(SecurityDataSettings, WithoutADefaultFilterEverythingIsAllowedAndNoAlgorithmIsShown) {
    CSecurityData permsOnly(DocumentPermissionBits{0});
    const std::string shown = Shown(permsOnly);
    EXPECT_EQ(Failures(), "");
    EXPECT_NE(shown.find("item\tAcce\tYes\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("item\tChgd\tAny except extracting pages\n"), std::string::npos);
    EXPECT_NE(shown.find("item\tPrtd\tHigh resolution\n"), std::string::npos);
    EXPECT_EQ(shown.find("Algv"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Note"), std::string::npos) << shown;
}

// 256 bits shows that a key length of 32 bytes reached the dialog. No note appears, so the
// compared length is not shorter than the key.
TEST_F(SecurityDataSettings, ADefaultFilterShowsItsAlgorithmAndKeyLength) {
    CSecurityData aes(std::make_unique<DefaultCryptFilterData>(true, kAlgorithmAES256));
    const std::string shown = Shown(aes);
    EXPECT_EQ(Failures(), "");
    EXPECT_NE(shown.find("item\tAlgv\t256-bit AES\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Note"), std::string::npos) << shown;
}

// Undoes the installation made by SetUp. The missing view must surface as an exception, not as a
// silent return.
TEST_F(SecurityDataSettings, WithoutTheDialogInstalledShowingIsNotSupported) {
    SetSecuritySettingsView(nullptr);
    CSecurityData permsOnly(DocumentPermissionBits{0});
    EXPECT_THROW(permsOnly.ShowSecuritySettings(), general_error);
    EXPECT_EQ(Failures(), "");
}

} // namespace
