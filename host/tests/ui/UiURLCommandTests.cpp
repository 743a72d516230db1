// URL commands that a web page asks for while the scripted user has a dialog up: the global
// command of the type runs with the page's parameters when its properties allow it.
#include "UiTestSupport.h"

#include "cab/Cabinets.h"
#include "view/Commands.h"

#include <TarvCabHFT.h>
#include <TarvCommands.h>

#include <gtest/gtest.h>

#include <map>

using namespace uitest;
namespace ui = tarv::host::ui;
namespace Cm = TarvCommands;

namespace {

struct Seen {
    std::map<std::string, bool> props;
    std::vector<std::string> runs; // the "who" parameter of each run
    std::string who;
} gSeen;

void SetParams(TarvCommand, TarvCab in) {
    const cab::Entry* e = cab::Find(cab::Resolve(in), "who");
    gSeen.who = e && e->value.type == kTarvCabString ? e->value.block : "<none>";
}
void GetProps(TarvCommand, TarvCab out) {
    for (const auto& [key, on] : gSeen.props) {
        cab::Value v;
        v.type = kTarvCabBool;
        v.i = on;
        cab::Put(cab::Resolve(out), key.c_str(), v);
    }
}
int32_t RunIt(TarvCommand) {
    gSeen.runs.push_back(gSeen.who);
    return kTarvCommandDone;
}

template <class F> F Ui(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("TarvViewUserInterface")->Hft(), n);
}

class URLCommand : public ::testing::Test {
protected:
    void Register(const char* name) {
        record_.size = sizeof record_;
        record_.setParams = reinterpret_cast<TarvProc>(&SetParams);
        record_.getProps = reinterpret_cast<TarvProc>(&GetProps);
        record_.run = reinterpret_cast<TarvProc>(&RunIt);
        const TarvAtom type = Host::Get().Atom(name);
        ASSERT_NE(Ui<Cm::RegisterTypeProc>(Cm::kRegisterType)(type, &record_), 0u);
        Ui<Cm::RegisterGlobalProc>(Cm::kRegisterGlobal)(Ui<Cm::NewProc>(Cm::kNew)(type));
    }
    TarvCommandHandlerRec record_{};
};

TEST_F(URLCommand, APageAsksWhileADialogIsUp) {
    Suites g = Boot(ui::Script()
                        .Dialog("Log In")
                        .URLCommand("Test:Page", {{"who", "first"}})
                        .URLCommand("Test:Absent", {})
                        .Press(ui::ItemRef::Id(2)));
    g.AddText(200001, ReadFile(TestData("login.evdr")));
    gSeen = {};
    gSeen.props = {{"IsURLCommand", true}, {"FireWhenModal", true}};
    Register("Test:Page");
    EXPECT_EQ(g.Run(200001, nullptr, nullptr), 2);
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
    EXPECT_EQ(gSeen.runs, std::vector<std::string>{"first"});
    EXPECT_NE(ui::Transcript().find("URL command \"Test:Page\" answered 2"), std::string::npos);
    EXPECT_NE(ui::Transcript().find("URL command \"Test:Absent\" refused"), std::string::npos);

    // What the properties allow: a modal window needs "FireWhenModal", any run "IsURLCommand".
    struct Row {
        std::map<std::string, bool> props;
        bool modal;
        bool runs;
    } rows[] = {
        {{{"IsURLCommand", true}}, false, true},
        {{{"IsURLCommand", true}}, true, false},
        {{{"IsURLCommand", true}, {"FireWhenModal", false}}, true, false},
        {{{"IsURLCommand", true}, {"FireWhenModal", true}}, true, true},
        {{{"FireWhenModal", true}}, false, false},
        {{{"IsURLCommand", false}, {"FireWhenModal", true}}, true, false},
    };
    for (const Row& r : rows) {
        gSeen.props = r.props;
        gSeen.runs.clear();
        ui::SetViewerModal(r.modal);
        EXPECT_EQ(view::FireURLCommand("Test:Page", {{"who", "row"}}), r.runs ? kTarvCommandDone : -1);
        EXPECT_EQ(gSeen.runs.size(), r.runs ? 1u : 0u);
    }
    ui::SetViewerModal(false);
}

TEST_F(URLCommand, TheFileFormNamesTheCommandAndItsParameters) {
    ui::Script s = ui::ParseScript("dialog \"A\"\n  url-command \"Pop:Fields\" \"username=al\" \"cs=\" \"url=h?a=b\"\n");
    ASSERT_EQ(s.dialogs.at(0).actions.size(), 1u);
    const ui::UserAction& a = s.dialogs[0].actions[0];
    EXPECT_EQ(a.kind, ui::UserAction::Kind::URLCommand);
    EXPECT_EQ(a.text, "Pop:Fields");
    EXPECT_EQ(a.line, 2);
    using P = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(a.params, (P{{"username", "al"}, {"cs", ""}, {"url", "h?a=b"}}));
    for (const char* bad : {"dialog \"A\"\n  url-command\n", "dialog \"A\"\n  url-command \"X\" \"novalue\"\n",
                            "dialog \"A\"\n  url-command \"X\" \"=v\"\n", "url-command \"X\"\n"})
        EXPECT_THROW(ui::ParseScript(bad), ui::ScriptError) << bad;
}

} // namespace
