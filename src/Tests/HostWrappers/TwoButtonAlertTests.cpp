// The two-button question: the texts the user sees by string number, the host's own label for a
// zero one, and the button pressed as the answer.
#include "TwoButtonAlert.h"

#include "ResTestSupport.h"
#include "StringTable.h"

#include "HostTestUser.h"

#include <string>
#include <vector>

namespace {

namespace ui = tarv::host::ui;

uint16_t Number(const char* key) {
    return static_cast<uint16_t>(StringTableNumber(key));
}

class TwoButtonAlert : public restest::ResHost {};

TEST_F(TwoButtonAlert, ShowsTheTextsAndAnswersTheButtonPressed) {
    struct Case {
        const char* name;
        const char* second; // the key of the second label; null for the host's own
        int press;
        std::vector<std::string> buttons; // three slots; an empty one is no button
    };
    const Case cases[] = {
        {"both labelled, first pressed", "IDS_Yes", 1, {"OK", "Yes", ""}},
        {"both labelled, second pressed", "IDS_Yes", 2, {"OK", "Yes", ""}},
        {"second the host's own", nullptr, 2, {"OK", "No", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::SetScript(ui::Script().Alert("Merge Trusted Identities").Button(c.press));
        const size_t before = ui::Alerts().size();
        EXPECT_EQ(AskTwoButtons("test", Number("IDS_TARVSEC_ALERT_TITLE"), 2,
                                Number("IDS_MergeAddressBook"), Number("IDS_BUTTON_OK"),
                                c.second ? Number(c.second) : 0),
                  c.press);
        ASSERT_EQ(ui::Alerts().size(), before + 1);
        const ui::AlertShown& shown = ui::Alerts().back();
        EXPECT_EQ(shown.title, "Security");
        EXPECT_EQ(shown.message, "Merge Trusted Identities");
        EXPECT_EQ(shown.icon, 2);
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_TRUE(ui::UnusedAnswers().empty());
    }
}

} // namespace
