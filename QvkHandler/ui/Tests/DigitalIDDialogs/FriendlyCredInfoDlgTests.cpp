// The digital-ID summary dialog under the scripted user, over an ID from `openssl pkcs12
// -export -legacy`: the default name shown for an empty one, every way of ending with the
// default answering an empty name, Cancel leaving the caller's, and the card drawn.
#include "PromptTestSupport.h"

#include "QvkHandler/Engine.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/FriendlyCredInfoDlg.h"

#include "HandlerRecords.h"
#include "Jq_PrefsImpl.h"

using namespace prompttest;
using ui::ItemRef;

namespace {

const char* const kTitle = "Personalize Digital ID";

// The ID's name is read back from the engine instead of being written here, so the cases compare
// against whatever name the engine gives the ID.
class SummaryDialog : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        ResetHandlerRecords();
        ASSERT_EQ(MakeP12("id", "/O=Summary Tests/CN=Summary Tester", "Summary Tester", "pw-s"), "");
        engine = std::make_unique<CQvkHandlerEngineImpl>(1);
        ASSERT_TRUE(QvkHandler::AddDigitalIDFile(Path("id.p12"), osutil::SecretBytes(std::string("pw-s"))));
        // The tests index the engine's first ID, so anything but exactly one ID stops them here.
        ASSERT_EQ(engine->DigitalIDs().size(), 1u);
        HxUtil::STLBasicString shown = HxUtil::ToString(engine->DigitalIDs()[0].GetDisplayName());
        defaultName.assign(shown.data(), shown.size());
    }
    // The engine is reset by hand because a member would otherwise outlive this method, and with
    // it the provider shutdown and the base fixture's teardown.
    void TearDown() override {
        engine.reset();
        QvkHandler::ShutdownProviders();
        QvkHandler::ForgetDigitalIDFiles();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    std::unique_ptr<CQvkHandlerEngineImpl> engine;
    std::string defaultName;
};

// The dialog edits the name in place. At OK, a field that is empty or equals the default gives "",
// and other text comes back unchanged: " Work ID " keeps both blanks.
TEST_F(SummaryDialog, EndingWithTheDefaultAnswersAnEmptyNameAndCancelKeepsTheCallers) {
    // With an empty default, the typed-default case could not be told from the cleared-field case.
    ASSERT_FALSE(defaultName.empty());
    struct Case {
        const char* what;
        std::string given;
        std::vector<std::pair<std::string, std::string>> steps; // "type" text, or "reset"
        bool cancel;
        bool answer;
        std::string shownFirst, result;
    } cases[] = {
        {"an empty name, OK unedited", "", {}, false, true, defaultName, ""},
        {"a name of its own, OK unedited", "My Signing ID", {}, false, true, "My Signing ID",
         "My Signing ID"},
        {"the default typed by hand", "My Signing ID", {{"type", defaultName}}, false, true,
         "My Signing ID", ""},
        {"a cleared field", "My Signing ID", {{"type", ""}}, false, true, "My Signing ID", ""},
        {"reset, then OK", "My Signing ID", {{"reset", ""}}, false, true, "My Signing ID", ""},
        {"a new name, blanks kept", "", {{"type", " Work ID "}}, false, true, defaultName,
         " Work ID "},
        {"cancel after typing", "My Signing ID", {{"type", "Other"}}, true, false,
         "My Signing ID", "My Signing ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Script s;
        // One picture is taken before the steps and one after them, both ahead of the closing
        // button, so a run adds exactly two.
        s.Dialog(kTitle).Snapshot();
        // A "reset" step presses the button and ignores its text; other steps type theirs, and
        // typing "" clears the field.
        for (const auto& [step, text] : c.steps)
            step == "reset" ? s.Press(ItemRef::Code("rset")) : s.Type(ItemRef::Code("name"), text);
        s.Snapshot().Press(c.cancel ? ItemRef::Cancel() : ItemRef::Default());
        ui::SetScript(s);
        // Both lists keep growing from case to case, so their sizes are noted first and only what
        // this run adds is judged.
        const size_t shots = ui::Snapshots().size(), failures = ui::Failures().size();
        std::string name = c.given;
        CUIContext context;
        EXPECT_EQ(EditDigitalIDFriendlyName(context, engine->DigitalIDs()[0], name), c.answer);
        EXPECT_EQ(name, c.result);
        EXPECT_EQ(ui::Failures().size(), failures) << Failures();
        ASSERT_EQ(ui::Snapshots().size(), shots + 2);
        const std::string& opened = ui::Snapshots()[shots].svg;
        EXPECT_EQ(ShownText(opened, "name"), c.shownFirst);
        EXPECT_EQ(ShownText(opened, "note"), BundleString("IDS_SC_PersonalizeNote"));
        // The card's tip, in the item's secondary text the picture shows.
        EXPECT_NE(opened.find("data-id=\"&apos;card&apos;\" data-type=\"Rtk Picture Type\" data-tip=\"" +
                              BundleString("IDS_GSP_IdDetails") + "\""),
                  std::string::npos)
            << opened;
        // After a reset the field shows the default again, although the name handed back at OK is
        // empty.
        if (c.steps.size() == 1 && c.steps[0].first == "reset") {
            EXPECT_EQ(ShownText(ui::Snapshots()[shots + 1].svg, "name"), defaultName);
        }
    }
    // Checked once after the loop, since the transcript covers the runs of all the cases.
    EXPECT_EQ(ui::Transcript().find("exception from a picture's draw handler"), std::string::npos)
        << "the card draws";
}

} // namespace
