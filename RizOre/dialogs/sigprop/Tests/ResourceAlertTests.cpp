// Alerts of a string resource: the message shown with its insertion, the button mapped by the
// set, and a message without "%s" left as it is.
#include "RizOreDialogs/ResourceAlert.h"
#include "RizOreDialogs/SigTexts.h"

#include "HostTestUser.h"
#include "SigTestSupport.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include <gtest/gtest.h>

namespace ui = tarv::host::ui;

namespace {

class ResourceAlert : public sigtest::SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        ResetToolkitSuites();
        // Replaces the failure handler with one that does nothing, so a case has to check for
        // itself what the script left over. TearDown takes it out again before the base class
        // cleans up.
        ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        SigTest::TearDown();
    }
};

TEST_F(ResourceAlert, TheMessageIsTheStringWithItsInsertionAndTheButtonIsMapped) {
    const std::string plain = SigDialogUtf8(SigDialogString("IDS_ERR_SIG_APPEARANCE_IMPORT"));
    // The table below relies on this: with no token in the string, the insertion "ignored" has
    // nowhere to go and the message must stay equal to plain.
    ASSERT_EQ(plain.find("%s"), std::string::npos);
    struct Case {
        const char* what;
        const char* name;
        const char* insertion;
        uint16_t buttonSet;
        int press;
        int32_t answer;
        std::string shown;
    } cases[] = {
        {"one button", "IDS_ERR_SIG_APPEARANCE_IMPORT", nullptr, 1, 1, 1, plain},
        {"no token, an insertion", "IDS_ERR_SIG_APPEARANCE_IMPORT", "ignored", 1, 1, 1, plain},
        {"OK and Cancel, Cancel pressed", "IDS_ERR_SIG_APPEARANCE_IMPORT", nullptr, 2, 2, 2, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::SetScript(ui::Script().Alert(plain).Button(c.press));
        // Alerts pile up over the cases of the loop, so the count is taken before each call and
        // compared with one more.
        const size_t shown = ui::Alerts().size();
        // A named variable, because the call receives a pointer to its text; a case without an
        // insertion passes null and not an empty text.
        CHxText insertion(c.insertion ? c.insertion : "", TextEncoding::Viewer8Bit);
        EXPECT_EQ(ShowWyAlertExResource(1, c.buttonSet, StringTableNumber(c.name),
                                        c.insertion ? insertion.Text() : nullptr, 0, nullptr),
                  c.answer);
        ASSERT_EQ(ui::Alerts().size(), shown + 1);
        EXPECT_EQ(ui::Alerts().back().message, c.shown);
        // An answer left over would mean that the scripted button was never pressed.
        EXPECT_TRUE(ui::UnusedAnswers().empty());
    }
}

TEST_F(ResourceAlert, AnInsertionTakesThePlaceOfTheToken) {
    // A string of the table with "%s".
    const int32_t id = StringTableNumber("IDS_GSP_CertIssuer");
    // StringTableNumber is negative for a name it doesn't know.
    ASSERT_GE(id, 0);
    const std::string plain = SigDialogUtf8(SigDialogString("IDS_GSP_CertIssuer"));
    ASSERT_NE(plain.find("%s"), std::string::npos);
    std::string want = plain;
    // Replaces the two characters of the first "%s" and leaves the rest of the string alone.
    want.replace(want.find("%s"), 2, "Server Nine");
    // The script names only the insertion; the whole message is compared below.
    ui::SetScript(ui::Script().Alert("Server Nine").Button(1));
    CHxText insertion("Server Nine", TextEncoding::Viewer8Bit);
    EXPECT_EQ(ShowWyAlertExResource(1, 1, id, insertion.Text(), 0, nullptr), 1);
    EXPECT_EQ(ui::Alerts().back().message, want);
}

} // namespace
