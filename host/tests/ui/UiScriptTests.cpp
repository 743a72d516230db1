// Scripts in their file form, and pictures of dialogs read back with an independent XML parser.
#include "UiTestSupport.h"

#include "ui/script/ScriptedUser.h"


#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

using namespace uitest;
namespace ui = tarv::host::ui;
using Kind = ui::UserAction::Kind;

namespace {

Suites g;

TEST(UiScriptFile, TheFileFormReadsIntoAnswers) {
    ui::Script s = ui::LoadScript(TestData("login.script"));
    ASSERT_EQ(s.dialogs.size(), 2u);
    const ui::DialogAnswer& login = s.dialogs[0];
    EXPECT_EQ(login.dialog, "Log In");
    EXPECT_FALSE(login.always);
    ASSERT_EQ(login.actions.size(), 3u);
    EXPECT_EQ(login.actions[0].kind, Kind::Type);
    EXPECT_EQ(login.actions[0].item.id, TarvFourCC("cpwd"));
    EXPECT_EQ(login.actions[0].text, "s3cr\"et");
    EXPECT_EQ(login.actions[0].line, 3);
    EXPECT_EQ(login.actions[1].kind, Kind::Snapshot);
    EXPECT_EQ(login.actions[2].item.by, ui::ItemRef::By::Label);
    EXPECT_EQ(login.actions[2].item.label, "OK");
    const ui::DialogAnswer& props = s.dialogs[1];
    EXPECT_EQ(props.dialog, "#200005");
    EXPECT_TRUE(props.always);
    EXPECT_EQ(props.actions[0].index, 1);
    EXPECT_EQ(props.actions[1].text, "Details");
    EXPECT_EQ(props.actions[2].item.by, ui::ItemRef::By::Cancel);
    ASSERT_EQ(s.alerts.size(), 1u);
    EXPECT_EQ(s.alerts[0].match, "Wrong password");
    EXPECT_TRUE(s.alerts[0].always);
    EXPECT_TRUE(s.alerts[0].tick);
    EXPECT_EQ(s.alerts[0].button, 2);
}

TEST(UiScriptFile, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* what;
    } cases[] = {
        {"press 1", "line 1: \"press\" stands before any dialog or alert"},
        {"dialog \"A\"\n  jump 1", "line 2: no action \"jump\""},
        {"dialog \"A\"\n  type 'cpw' \"x\"", "line 2: an item code is four characters"},
        {"dialog \"A\"\n  type 'cpwd'", "line 2: \"type\" takes 2 value(s)"},
        {"dialog \"A\" sometimes", "line 1: \"sometimes\" after \"dialog\""},
        {"dialog \"A\n", "line 1: text without its closing quote"},
        {"alert \"A\"\n  type 'cpwd' \"x\"", "line 2: an alert is answered with"},
        {"dialog A", "line 1: \"dialog\" needs a text in double quotes"},
        {"dialog \"A\"\n  press #3", "line 2: \"#3\" does not name an item"},
        {"choose \"/x\"", "line 1: \"choose\" stands before any dialog or alert"},
        {"file \"A\"\n  press 1", "line 2: a file dialog is answered with \"choose\""},
        {"file \"A\"\n  choose", "line 2: \"choose\" takes 1 value(s)"},
        {"file \"A\"\n  choose /x", "line 2: \"choose\" needs a text in double quotes"},
        {"file \"A\"\n  cancel now", "line 2: \"cancel\" takes 0 value(s)"},
        {"file \"A\" twice", "line 1: \"twice\" after \"file\""},
        {"dialog \"A\"\n  choose \"/x\"", "line 2: no action \"choose\""},
        {"menu", "line 1: \"menu\" takes 1 value(s)"},
        {"menu Settings", "line 1: \"menu\" needs a text in double quotes"},
        {"tool \"Bar\"", "line 1: \"tool\" takes 2 value(s)"},
        {"tool \"Bar\" 'butn'", "line 1: \"tool\" needs a text in double quotes"},
        // After a viewer step a press names an item of the drop-down menu the step opened.
        {"dialog \"A\"\nmenu \"M\"\n  press 1", "line 3: \"press\" needs a text in double quotes"},
        {"dialog \"A\"\nmenu \"M\"\n  tick 'chk1'", "line 3: \"tick\" stands before any dialog"},
    };
    for (auto& c : cases) {
        try {
            ui::ParseScript(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ui::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ui::LoadScript(TestData("no-such.script")), ui::ScriptError);
    EXPECT_EQ(ui::UseScriptFile(TestData("no-such.script")), "cannot read the script " +
                                                                 TestData("no-such.script") + ": " +
                                                                 std::strerror(ENOENT));
}

// Viewer steps stand among the answers in the order given; what a run leaves over is named
// with its line: answers never used and steps that never ran.
TEST(UiScriptFile, ViewerStepsKeepTheirOrderAndLeftoversTheirLines) {
    g = Boot();
    ui::SetScript(ui::ParseScript("menu \"Edit:Prefs\"\n"
                                  "dialog \"Preferences\"\n"
                                  "    press 1\n"
                                  "tool \"Viewer:File\" \"Viewer:Close\"   # the front window\n"
                                  "alert \"Saved\" always\n"
                                  "    press 1\n"
                                  "\n"
                                  "menu \"Help:About\"\n"));
    const std::vector<ui::ViewerStep>& steps = ui::ViewerSteps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].Text(), "menu \"Edit:Prefs\"");
    EXPECT_EQ(steps[1].Text(), "tool \"Viewer:File\" \"Viewer:Close\"");
    EXPECT_EQ(steps[1].kind, ui::ViewerStep::Kind::Tool);
    EXPECT_EQ(steps[2].line, 8);
    EXPECT_EQ(steps[1].line, 4);

    auto leftovers = [] {
        std::vector<std::string> out;
        for (const ui::Leftover& l : ui::Leftovers())
            out.push_back(l.what + "@" + std::to_string(l.line) + (l.step ? " step" : ""));
        return out;
    };
    EXPECT_EQ(leftovers(),
              (std::vector<std::string>{"dialog \"Preferences\"@2", "menu \"Edit:Prefs\"@1 step",
                                        "tool \"Viewer:File\" \"Viewer:Close\"@4 step",
                                        "menu \"Help:About\"@8 step"}));
    ui::StepRan(0);
    ui::StepRan(2);
    ui::StepRan(7); // no such step: nothing happens
    EXPECT_EQ(leftovers(),
              (std::vector<std::string>{"dialog \"Preferences\"@2",
                                        "tool \"Viewer:File\" \"Viewer:Close\"@4 step"}));
    // UnusedAnswers names the answers only, as before; a built script has no lines.
    EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{"dialog \"Preferences\""});
    ui::SetScript(ui::Script().Menu("A").Dialog("B"));
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"dialog \"B\"@0", "menu \"A\"@0 step"}));
}

// A console step names its script file; without one the script does not parse.
TEST(UiScriptFile, ConsoleStepsNameTheirScript) {
    g = Boot();
    ui::SetScript(ui::ParseScript("menu \"A\"\nconsole \"/tmp/check.js\"\n"));
    const std::vector<ui::ViewerStep>& steps = ui::ViewerSteps();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].kind, ui::ViewerStep::Kind::Console);
    EXPECT_EQ(steps[1].Text(), "console \"/tmp/check.js\"");
    EXPECT_THROW(ui::ParseScript("console\n"), ui::ScriptError);
}

TEST(UiScriptFile, AFileIsNamedInItsMistakesAndAFolderIsRefused) {
    std::string folder = TestData("");
    EXPECT_EQ(ui::UseScriptFile(folder),
              "cannot read the script " + folder + ": " + std::strerror(EISDIR));
    char path[] = "/tmp/tarv-script-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "dialog \"A\"\n  fr\0ob 1\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    // The NUL byte is shown, and what follows it is not cut.
    EXPECT_EQ(ui::UseScriptFile(path),
              std::string(path) + ": script line 2: no action \"fr\\x00ob\"");
    unlink(path);
}

// "id x y width height" of every item of a picture, read by Python's XML parser.
std::map<std::string, std::vector<int>> ItemsOfPicture(const std::string& svg) {
    std::string path = ::testing::TempDir() + "/ui-picture.svg";
    std::ofstream(path, std::ios::binary) << svg;
    std::string cmd = "/usr/bin/python3 " + TestData("svg_items.py") + " < " + path;
    std::map<std::string, std::vector<int>> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char id[64];
    int x, y, w, h;
    while (std::fscanf(p, "%63s %d %d %d %d", id, &x, &y, &w, &h) == 5)
        out[id] = {x, y, w, h};
    EXPECT_EQ(pclose(p), 0);
    return out;
}

std::vector<int> AsPicture(const TarvRtkRect& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::map<std::string, TarvRtkRect> gBounds;

void Measure(TarvRtkDialog d) {
    for (const char* id : {"Note", "cpwd"})
        gBounds[std::string("'") + id + "'"] =
            g.Bounds(g.ItemById(d, TarvFourCC(*reinterpret_cast<const char(*)[5]>(id))));
    gBounds["1"] = g.Bounds(g.ItemById(d, 1));
    gBounds["2"] = g.Bounds(g.ItemById(d, 2));
}

int32_t MeasureOnInit(TarvRtkDialog d) {
    Measure(d);
    return 0;
}

TEST(UiPicture, ThePictureShowsTheItemsWhereTheLayoutPutThem) {
    g = Boot();
    EXPECT_EQ(ui::UseScriptFile(TestData("login.script")), "");
    g.AddText(200001, ReadFile(TestData("login.evdr")));
    EXPECT_EQ(g.Run(200001, &MeasureOnInit, nullptr), 1);
    EXPECT_NE(ui::Transcript().find("dialog \"Log In\" closes with 1\n"), std::string::npos)
        << ui::Transcript();
    ASSERT_EQ(ui::Snapshots().size(), 1u);
    const std::string& svg = ui::Snapshots()[0].svg;
    auto items = ItemsOfPicture(svg);
    ASSERT_EQ(gBounds.size(), 4u);
    for (auto& [id, r] : gBounds)
        EXPECT_EQ(items[id], AsPicture(r)) << id;
    // The typed password shows as bullets only; the note and the labels are there.
    EXPECT_EQ(svg.find("s3cr"), std::string::npos);
    EXPECT_NE(svg.find("\u2022\u2022\u2022\u2022\u2022\u2022\u2022"), std::string::npos);
    EXPECT_NE(svg.find(">Enter the password<"), std::string::npos);
    EXPECT_NE(svg.find(">Cancel<"), std::string::npos);
    EXPECT_NE(svg.find("data-active=\"1\""), std::string::npos); // the target item has the focus
}

// A picture item whose draw handler draws a host icon through "TarvViewUserInterface" 304.
void DrawArrow(TarvNukEvent e) {
    TarvRtkPort port = nullptr;
    ASSERT_EQ(SuiteEntry<TarvNukEventSuite::GetDrawingContextProc>(
                  g.event, TarvNukEventSuite::kGetDrawingContext)(e, &port),
              0);
    TarvHFT ui = Host::Get().Find("TarvViewUserInterface")->Hft();
    TarvRtkIcon icon = TarvEntry<TarvUiUserInterface::IconByNameProc>(
        ui, TarvUiUserInterface::kIconByName)("C_Arrow_Sm_N.png");
    int32_t rect[4] = {18, 42, 30, 54}; // left, top, right, bottom
    TarvEntry<TarvUiUserInterface::DrawIconProc>(ui, TarvUiUserInterface::kDrawIcon)(icon, rect,
                                                                                     port, 0);
}

int32_t TabsOnInit(TarvRtkDialog d) {
    TarvNukItem icna = g.Nuk(g.ItemById(d, TarvFourCC("icna")));
    TarvNukPicture pic = nullptr;
    SuiteEntry<TarvNukPictureSuite::PictureOfProc>(g.picture,
                                                   TarvNukPictureSuite::kPictureOf)(icna, &pic);
    TarvNukRegistration reg = 0;
    SuiteEntry<TarvNukPictureSuite::AddDrawHandlerProc>(
        g.picture, TarvNukPictureSuite::kAddDrawHandler)(pic, kTarvNukEventDraw, &DrawArrow,
                                                         nullptr, &reg);
    return 0;
}

TEST(UiPicture, OnlyTheSelectedTabShowsAndPicturesShowWhatTheyDraw) {
    g = Boot(ui::Script()
                 .Dialog("Properties")
                 .Snapshot()
                 .Tab(ui::ItemRef::Code("Tabs"), "Details")
                 .Snapshot()
                 .Press(ui::ItemRef::Id(2)));
    g.AddText(200005, ReadFile(TestData("tabs.evdr")));
    EXPECT_EQ(g.Run(200005, &TabsOnInit, nullptr, true), 2);
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    auto general = ItemsOfPicture(ui::Snapshots()[0].svg);
    auto details = ItemsOfPicture(ui::Snapshots()[1].svg);
    EXPECT_TRUE(general.count("'chk1'") && general.count("'list'"));
    EXPECT_FALSE(general.count("'icna'"));
    EXPECT_TRUE(details.count("'icna'") && details.count("'more'"));
    EXPECT_FALSE(details.count("'chk1'"));
    EXPECT_NE(ui::Snapshots()[1].svg.find("data-name=\"C_Arrow_Sm_N.png\""), std::string::npos);
    EXPECT_NE(ui::Snapshots()[1].svg.find("data-title=\"Details\" data-selected=\"1\""),
              std::string::npos);
}

// A picture the plug-in draws itself (its draw procedure): the text it draws through its
// drawer shows inside the item in the picture.
void DrawNote(TarvRtkItem, TarvRtkDrawer drawer) {
    const std::u16string line = u"Drawn by the plug-in";
    const TarvRtkRect box{60, 24, 76, 400};
    SuiteEntry<TarvRtkDrawerSuite::DrawTextProc>(g.drawer, TarvRtkDrawerSuite::kDrawText)(
        drawer, &box, Units(line));
}
int32_t CustomOnInit(TarvRtkDialog d) {
    SuiteEntry<TarvRtkItemSuite::SetDrawProcProc>(g.item, TarvRtkItemSuite::kSetDrawProc)(
        g.ItemById(d, TarvFourCC("icna")), &DrawNote);
    return 0;
}

TEST(UiPicture, ACustomDrawnItemShowsWhatItDraws) {
    g = Boot(ui::Script()
                 .Dialog("Properties")
                 .Tab(ui::ItemRef::Code("Tabs"), "Details")
                 .Snapshot()
                 .Press(ui::ItemRef::Id(2)));
    g.AddText(200005, ReadFile(TestData("tabs.evdr")));
    EXPECT_EQ(g.Run(200005, &CustomOnInit, nullptr, true), 2);
    ASSERT_FALSE(ui::Snapshots().empty());
    const std::string& svg = ui::Snapshots().back().svg;
    const size_t item = svg.find("data-id=\"&apos;icna&apos;\"");
    ASSERT_NE(item, std::string::npos) << svg;
    const size_t drawn = svg.find(">Drawn by the plug-in<");
    ASSERT_NE(drawn, std::string::npos) << svg;
    EXPECT_GT(drawn, item);
    EXPECT_LT(drawn, svg.find("</g>", item)) << "outside the item";
}

TEST(UiPicture, TheSnapshotFolderGetsAPictureOfEveryDialogShown) {
    std::string folder = ::testing::TempDir() + "/ui-snapshots";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ui::SetSnapshotFolder(folder);
    g = Boot(ui::Script().Dialog("Log In").Press(ui::ItemRef::Id(2)));
    g.AddText(200001, ReadFile(TestData("login.evdr")));
    EXPECT_EQ(g.Run(200001, nullptr, nullptr), 2);
    ui::SetSnapshotFolder("");
    std::vector<std::string> files;
    for (auto& f : std::filesystem::directory_iterator(folder))
        files.push_back(f.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"001-Log_In.svg",
                                               "002-Log_In.svg"})); // open, before the press
    EXPECT_EQ(ItemsOfPicture(ReadFile(folder + "/001-Log_In.svg")).count("'cpwd'"), 1u);
}

} // namespace
