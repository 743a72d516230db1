// The scripted user's signature steps and item dumps: properties "FIELD" [legal] and
// validate "FIELD" in the file form, dump 'ITEM' "FILE" with what a dump holds, and the layout
// texts of the signature properties dialogs carrying the items the plug-in looks up.
#include "UiTestSupport.h"

#include "ui/layout/DumpItem.h"
#include "ui/layout/Layout.h"
#include "ui/suites/Model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace uitest;
namespace ui = tarv::host::ui;

namespace {

TEST(UiSigSteps, TheStepsAndTheDumpReadFromTheFileForm) {
    ui::Script s = ui::ParseScript("properties \"Sig1\"\n"
                                   "dialog \"rtkMultiPanelDlg\"\n"
                                   "  dump 'e2Nm' \"/tmp/name.txt\"\n"
                                   "  press 2\n"
                                   "properties \"Sig1\" legal\n"
                                   "validate \"Sig 2\"\n");
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].kind, ui::ViewerStep::Kind::Properties);
    EXPECT_FALSE(s.steps[0].legal);
    EXPECT_TRUE(s.steps[1].legal);
    EXPECT_EQ(s.steps[1].Text(), "properties \"Sig1\" legal");
    EXPECT_EQ(s.steps[2].kind, ui::ViewerStep::Kind::Validate);
    EXPECT_EQ(s.steps[2].Text(), "validate \"Sig 2\"");
    EXPECT_EQ(s.steps[2].line, 6);
    ASSERT_EQ(s.dialogs.size(), 1u);
    const ui::UserAction& dump = s.dialogs[0].actions[0];
    EXPECT_EQ(dump.kind, ui::UserAction::Kind::Dump);
    EXPECT_EQ(dump.item.id, TarvFourCC("e2Nm"));
    EXPECT_EQ(dump.text, "/tmp/name.txt");
    EXPECT_EQ(dump.line, 3);
}

TEST(UiSigSteps, TheSignatureDetailStepsReadFromTheFileFormAlsoAfterAWindow) {
    ui::Script s = ui::ParseScript("window \"SecurityConsole\"\n"
                                   "  close\n"
                                   "signature-details \"Sig1\"\n"
                                   "signer-chain \"Sig 2\"\n");
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].kind, ui::ViewerStep::Kind::Details);
    EXPECT_EQ(s.steps[0].Text(), "signature-details \"Sig1\"");
    EXPECT_EQ(s.steps[1].kind, ui::ViewerStep::Kind::SignerChain);
    EXPECT_EQ(s.steps[1].Text(), "signer-chain \"Sig 2\"");
    EXPECT_EQ(s.steps[1].line, 4);
    ASSERT_EQ(s.windows.size(), 1u);
    EXPECT_EQ(s.windows[0].actions.size(), 1u);
    EXPECT_THROW(ui::ParseScript("signature-details\n"), ui::ScriptError);
}

TEST(UiSigSteps, TheDocumentSecurityStepAndTheMixOfABoxReadFromTheFileForm) {
    ui::Script s = ui::ParseScript("document-security\n"
                                   "dialog \"rtkUserPerms\"\n"
                                   "  mix 'Rest'\n"
                                   "  press 1\n"
                                   "document-security \"Orvane.RizOre\"\n");
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].kind, ui::ViewerStep::Kind::DocumentSecurity);
    EXPECT_EQ(s.steps[0].Text(), "document-security");
    EXPECT_EQ(s.steps[1].kind, ui::ViewerStep::Kind::DocumentSecurity);
    EXPECT_EQ(s.steps[1].name, "Orvane.RizOre");
    EXPECT_EQ(s.steps[1].Text(), "document-security \"Orvane.RizOre\"");
    EXPECT_EQ(s.steps[1].line, 5);
    ASSERT_EQ(s.dialogs.size(), 1u);
    EXPECT_EQ(s.dialogs[0].actions[0].kind, ui::UserAction::Kind::Mix);
    EXPECT_EQ(s.dialogs[0].actions[0].item.id, TarvFourCC("Rest"));
}

TEST(UiSigSteps, MistakesOfTheStepsNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"properties", "line 1: \"properties\" takes 1 value(s)"},
        {"properties \"F\" later", "line 1: \"properties\" takes 1 value(s)"},
        {"validate \"F\" legal", "line 1: \"validate\" takes 1 value(s)"},
        {"validate F", "line 1: \"validate\" needs a text in double quotes"},
        {"dialog \"A\"\n  dump 'e2Nm' name.txt", "line 2: \"dump\" needs a text in double quotes"},
        {"document-security \"F\" \"G\"", "line 1: \"document-security\" takes 0 value(s)"},
        {"document-security F", "line 1: \"document-security\" needs a text in double quotes"},
        {"dialog \"A\"\nvalidate \"F\"\n  dump 'e2Nm' \"x\"", "line 3: \"dump\" stands before"},
    };
    for (auto& [text, what] : cases) {
        try {
            ui::ParseScript(text);
            ADD_FAILURE() << text;
        } catch (const ui::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
        }
    }
}

TEST(UiSigSteps, ADumpHoldsTheTextOrTheRowsWithTheirLevel) {
    auto d = std::make_unique<ui::Dialog>();
    auto textItem =
        std::make_unique<ui::Item>(d.get(), ui::Kind::StaticText, "Rtk Static Text Type",
                                   TarvFourCC("s3Su"));
    ui::Item& text = *textItem;
    text.text = u"The document has not been modified.";
    EXPECT_EQ(ui::DumpText(text), "The document has not been modified.");

    auto listItem = std::make_unique<ui::Item>(d.get(), ui::Kind::HierListBox,
                                               "Rtk Hierarchy List Box Type", TarvFourCC("l3De"));
    ui::Item& list = *listItem;
    auto add = [](ui::HierLevel& level, const char16_t* t) -> ui::HierEntry& {
        level.entries.push_back(std::make_unique<ui::HierEntry>(&level));
        level.entries.back()->text = t;
        return *level.entries.back();
    };
    ui::HierEntry& group = add(*list.hier, u"1 form field was filled in:");
    group.child = std::make_unique<ui::HierLevel>(&list, &group);
    add(*group.child, u"Name on page 1");
    add(*list.hier, u"1 page was added");
    EXPECT_EQ(ui::DumpText(list),
              "0\t1 form field was filled in:\n1\tName on page 1\n0\t1 page was added\n");

    const std::string path = ::testing::TempDir() + "/dump-l3De.txt";
    EXPECT_EQ(ui::DumpItem(list, path), "");
    EXPECT_EQ(ReadFile(path), ui::DumpText(list));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::filesystem::remove(path);
    EXPECT_NE(ui::DumpItem(list, ::testing::TempDir() + "/no/such/folder/x.txt"), "");
    listItem.reset();
    textItem.reset();
}

void CollectIds(const ui::LayoutElement& e, std::set<std::string>& out) {
    if (const ui::LayoutAttr* id = e.Find("item_id"))
        out.insert(id->value.type == ui::LayoutValue::Type::String
                       ? id->value.text
                       : std::to_string(id->value.number));
    for (const auto& c : e.children)
        CollectIds(c, out);
}

TEST(UiSigSteps, ThePropertiesLayoutsCarryTheItemsThePlugInLooksUp) {
    const std::filesystem::path dir =
        std::filesystem::path(TARV_SOURCE_ROOT) / "bundle/Resources/dialogs";
    const std::pair<int, std::vector<std::string>> layouts[] = {
        {20120, {"i1Su", "s1Su", "Tabs", "1", "2"}},
        {20121, {"s2Nm", "e2Nm", "b2Ct", "s2Rs", "e2Rs", "s2Dt", "e2Dt", "s2Ln", "e2Ln", "c2De",
                 "i2a_", "s2a_", "g201", "i2b_", "s2b_", "g202", "i2c_", "s2c_", "g203", "i2d_",
                 "s2d_", "g204", "s2Vr"}},
        {20122, {"i4Su", "s4Su", "s4Nm", "e4Nm", "b4Ct", "i4SC", "s4SC", "c4VD", "i4a_", "s4a_",
                 "i4b_", "s4b_", "i4c_", "s4c_", "s4CI", "e4CI", "i4E1", "s4E1"}},
        {20123, {"i3Su", "s3Su", "s3Ha", "e3Ha", "c3Vr", "s3Rv", "b3Rv", "i3Vr", "s3Vr", "i3E1",
                 "s3E1", "c3MP", "i3MP", "s3MP", "i3DS", "s3DS", "s3De", "l3De", "b3Cl"}},
        {20124, {"i5Su", "s5Su", "s5Dt", "e5Dt", "c5TS", "s5E1", "g501", "s5Sg", "e5Sg", "b5Ct",
                 "s5Pl", "g502", "s5Er", "b5Er"}},
        {20126, {"s6Di", "b6Lg", "b6In"}},
        {20127, {"e7Er"}},
        {20230, {"icon", "Note", "Okay", "Butt", "LegB"}},
        {20204, {"name", "date", "reas", "loca", "cont", "dete", "filt", "ValT", "RevT", "RevC",
                 "icon", "ico2", "ValB", "cert", "impo", "RevB", "LegB", "Okay", "1"}},
    };
    for (const auto& [id, want] : layouts) {
        SCOPED_TRACE(id);
        ui::LayoutText t = ui::ParseLayout(ReadFile((dir / (std::to_string(id) + ".evdr")).string()));
        std::set<std::string> ids;
        CollectIds(t.root, ids);
        EXPECT_EQ(ids, std::set<std::string>(want.begin(), want.end()));
    }
}

} // namespace
