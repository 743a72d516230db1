// The security console over a test provider's categories: the layout and state it keeps in the
// preferences, the keys of long identifiers, categories that come and go while it is open,
// failing categories, and a console that throws while it runs.
#include "Consoles/SecurityConsole.h"

#include "ConsoleTestSupport.h"

#include "HostTestUser.h"

#include <CHxText.h>
#include <CUtil.h>
#include <CWyTreeView.h>
#include <RizOre/State/CRizOreGlobal.h>
#include <SubPluginsHooks.h>
#include <SubPluginsQvkHandler.h>

#include <openssl/sha.h>

#include <functional>
#include <stdexcept>

namespace {

namespace ui = tarv::host::ui;
namespace views = tarv::host::ui::views;
namespace windows = tarv::host::ui::windows;
using tarv::host::Host;

class TestCategory : public SCCategoryHandler {
public:
    TestCategory(std::string title, std::string key) : title_(std::move(title)), key_(std::move(key)) {}
    CHxText getTitle() override {
        if (titleThrows) throw std::runtime_error("no title");
        return CHxText(title_.c_str(), TextEncoding::Viewer8Bit);
    }
    HxUtil::CIterator<SCCategoryHandler> beginChildren() override {
        return children.empty() ? HxUtil::CIterator<SCCategoryHandler>() : Position(children.begin());
    }
    HxUtil::CIterator<SCCategoryHandler> endChildren() override {
        return children.empty() ? HxUtil::CIterator<SCCategoryHandler>() : Position(children.end());
    }
    void activate(CWyBaseView&, CWyBaseView&) override {
        ++shows;
        if (onShow) onShow();
        if (showThrows) throw std::runtime_error("cannot show");
    }
    HxUtil::CMemBlob getIdentifier() override {
        return HxUtil::CMemBlob(key_.data(), static_cast<uint32_t>(key_.size()));
    }
    TestCategory& Add(std::string title, std::string key) {
        children.push_back(std::make_unique<TestCategory>(std::move(title), std::move(key)));
        return static_cast<TestCategory&>(*children.back());
    }

    std::vector<std::unique_ptr<SCCategoryHandler>> children;
    int shows = 0;
    bool showThrows = false, titleThrows = false;
    std::function<void()> onShow;

private:
    using Pos = HxUtil::CSTLIterator<SCCategoryHandler,
                                     std::vector<std::unique_ptr<SCCategoryHandler>>::iterator,
                                     HxUtil::double_dereference>;
    static HxUtil::CIterator<SCCategoryHandler> Position(
        std::vector<std::unique_ptr<SCCategoryHandler>>::iterator it) {
        return HxUtil::CIterator<SCCategoryHandler>(new Pos(it));
    }
    std::string title_, key_;
};

// What the test provider gives the next console: "Alpha" (with "Alpha One" and "Alpha Two"),
// "Beta" and "Gamma"; the test may change them before the console opens.
struct Provided {
    TestCategory* alpha = nullptr;
    TestCategory* beta = nullptr;
    TestCategory* gamma = nullptr;
    std::function<void(Provided&)> change;
    bool throws = false;
};
Provided* gProvided = nullptr;

void TestProvider(void* sink) {
    Provided& p = *gProvided;
    if (p.throws) throw std::runtime_error("the provider fails");
    auto alpha = std::make_unique<TestCategory>("Alpha", "alpha");
    alpha->Add("Alpha One", "alpha-1");
    alpha->Add("Alpha Two", "alpha-2");
    auto beta = std::make_unique<TestCategory>("Beta", "beta");
    auto gamma = std::make_unique<TestCategory>("Gamma", "gamma");
    p.alpha = alpha.get();
    p.beta = beta.get();
    p.gamma = gamma.get();
    if (p.change) p.change(p);
    auto& out = *static_cast<SCCategorySink*>(sink);
    for (auto* c : {alpha.release(), beta.release(), gamma.release()})
        out.Put(c);
}

class SecurityConsoleTest : public consoletest::ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        DestroySecurityConsoleProviders();
        RegisterSettingsCategory(&TestProvider);
        gProvided = &provided;
    }
    void TearDown() override {
        gProvided = nullptr;
        DestroySecurityConsoleProviders();
        ConsoleTest::TearDown();
    }
    CRizOreGlobal& Prefs() { return *GetRizOreGlobal(); }
    std::string Stored(const char* key) {
        HxUtil::CMemBlob b = Prefs().GetBinary(key);
        return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
    }
    std::vector<std::string> OpenKeys() {
        std::vector<std::string> out;
        CHxCab cab = CHxCab::Adopt(Prefs().GetCab("SecurityConsole:OpenCategories"));
        for (int i = 0; !cab.IsEmpty() && cab.HasKey(std::to_string(i).c_str()); ++i) {
            HxUtil::CMemBlob b = cab.GetBinary(std::to_string(i).c_str());
            out.emplace_back(reinterpret_cast<const char*>(b.Data()), b.Size());
        }
        return out;
    }
    // Runs the console with the window's answer.
    void Run(const std::string& actions) {
        ui::SetScript(ui::ParseScript("window \"SecurityConsole\"\n" + actions));
        RunSecurityConsole();
    }
    // The console's tree while it runs: each node as "depth label [+ expanded] [* selected]".
    static std::vector<std::string> Tree() {
        std::vector<std::string> out;
        TarvUiWindow w = windows::Find("SecurityConsole");
        for (TarvView t : views::FindViews(windows::RootOf(w), "tree"))
            for (auto& n : views::Nodes(t))
                out.push_back(std::to_string(n.depth) + " " + n.text + (n.expanded ? " +" : "") +
                              (n.selected ? " *" : ""));
        return out;
    }
    static views::SplitterPanes Panes() {
        TarvUiWindow w = windows::Find("SecurityConsole");
        return views::PanesOf(views::FindViews(windows::RootOf(w), "splitter").at(0));
    }

    Provided provided;
};

TEST_F(SecurityConsoleTest, AFreshProfileOpensWithDefaultBarsAndTheFirstCategorySelected) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        ui::SetRightToLeft(rtl);
        ForgetRightToLeftUI();
        std::vector<std::string> tree;
        views::SplitterPanes panes;
        TarvViewRect frame{};
        provided.change = [&](Provided& p) {
            p.alpha->onShow = [&] {
                tree = Tree();
                panes = Panes();
                frame = windows::FrameOf(windows::Find("SecurityConsole"));
            };
        };
        Run("  press \"Close\"\n");
        EXPECT_EQ(failures, "");
        EXPECT_EQ(tree, (std::vector<std::string>{"0 Alpha *", "1 Alpha One", "1 Alpha Two",
                                                  "0 Beta", "0 Gamma"}));
        EXPECT_EQ(panes.vertical, rtl ? 630 : 170);
        EXPECT_EQ(panes.horizontal, 170);
        EXPECT_EQ(panes.sideRight, rtl);
        EXPECT_EQ(frame.right - frame.left, 800);
        EXPECT_EQ(frame.bottom - frame.top, 500);
        EXPECT_EQ(Prefs().GetInt("SecurityConsole:SVS", -1), 170);
        EXPECT_EQ(Prefs().GetInt("SecurityConsole:SHS", -1), 170);
        EXPECT_EQ(Stored("SecurityConsole:Category"), "alpha");
        EXPECT_TRUE(windows::Live().empty());
        EXPECT_EQ(OpenSecurityConsole(), nullptr);
    }
    ui::SetRightToLeft(false);
    ForgetRightToLeftUI();
}

TEST_F(SecurityConsoleTest, ExpandedCategoriesAndTheSelectionAreRememberedUntilChanged) {
    Run("  expand \"Alpha\"\n  select \"Beta\"\n  close\n"); // the close box saves as Close
    EXPECT_EQ(failures, "");
    EXPECT_EQ(OpenKeys(), std::vector<std::string>{"alpha"});
    EXPECT_EQ(Stored("SecurityConsole:Category"), "beta");

    std::vector<std::string> tree;
    provided.change = [&](Provided& p) { p.beta->onShow = [&] { tree = Tree(); }; };
    Run("  press 'clse'\n");
    EXPECT_EQ(tree, (std::vector<std::string>{"0 Alpha +", "1 Alpha One", "1 Alpha Two",
                                              "0 Beta *", "0 Gamma"}));
    // Collapsing forgets; a selection cleared before closing keeps the stored one.
    provided.change = [&](Provided& p) {
        p.gamma->onShow = [&] {
            TarvView t = views::FindViews(windows::RootOf(windows::Find("SecurityConsole")),
                                          "tree")[0];
            CWyTreeViewClass view;
            view.attachHandle(t);
            view.treeProc33(view.treeProc0());
        };
    };
    Run("  collapse \"Alpha\"\n  expand \"Alpha Two\"\n  select \"Gamma\"\n  press \"Close\"\n");
    EXPECT_NE(failures.find("has no children to expand"), std::string::npos);
    failures.clear();
    Run("  collapse \"Alpha\"\n  select \"Gamma\"\n  press \"Close\"\n");
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(OpenKeys().empty());
    EXPECT_EQ(Stored("SecurityConsole:Category"), "beta");
}

TEST_F(SecurityConsoleTest, AStoredKeyThatMatchesNothingSelectsTheFirstCategory) {
    const std::string gone = "gone";
    Prefs().PutBinary("SecurityConsole:Category", HxUtil::CMemBlob(gone.data(), 4u));
    Run("  press \"Close\"\n");
    EXPECT_EQ(Stored("SecurityConsole:Category"), "alpha");
}

TEST_F(SecurityConsoleTest, LongIdentifiersAreRememberedByTheirSHA1) {
    const std::string twenty(20, 'k'), longer(21, 'k');
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(longer.data()), longer.size(), digest);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MakeCategoryKey(HxUtil::CMemBlob(
                                                            longer.data(), 21u)).Data()),
                          20),
              std::string(reinterpret_cast<const char*>(digest), 20));
    for (const std::string& key : {twenty, longer}) {
        provided.change = [&](Provided& p) { p.beta->Add("Long", key); };
        Run("  expand \"Beta\"\n  select \"Long\"\n  press \"Close\"\n");
        const std::string wanted =
            key.size() <= 20 ? key : std::string(reinterpret_cast<const char*>(digest), 20);
        EXPECT_EQ(Stored("SecurityConsole:Category"), wanted);
        EXPECT_EQ(OpenKeys(), std::vector<std::string>{"beta"});
    }
}

TEST_F(SecurityConsoleTest, CategoriesThatComeAndGoWhileOpenChangeTheTree) {
    std::vector<std::string> afterAdd, afterRemove;
    std::unique_ptr<TestCategory> extra, lone;
    provided.change = [&](Provided& p) {
        p.beta->onShow = [&, &p = p] {
            // Alpha is expanded, Gamma collapsed.
            extra = std::make_unique<TestCategory>("Alpha Three", "alpha-3");
            extra->Add("Deep", "deep");
            SecurityConsole_AddChildNode(*p.alpha, *extra);
            lone = std::make_unique<TestCategory>("Gamma One", "gamma-1");
            SecurityConsole_AddChildNode(*p.gamma, *lone);
            afterAdd = Tree();
            SecurityConsole_RemoveNode(*p.alpha);
            afterRemove = Tree();
        };
    };
    Run("  expand \"Alpha\"\n  select \"Beta\"\n  press \"Close\"\n");
    EXPECT_EQ(failures, "");
    EXPECT_EQ(afterAdd, (std::vector<std::string>{"0 Alpha +", "1 Alpha One", "1 Alpha Two",
                                                  "1 Alpha Three", "2 Deep", "0 Beta *",
                                                  "0 Gamma", "1 Gamma One"}));
    EXPECT_EQ(afterRemove, (std::vector<std::string>{"0 Beta *", "0 Gamma", "1 Gamma One"}));
    // The removed nodes are gone from what the console remembers too.
    EXPECT_TRUE(OpenKeys().empty());
    // With no console open nothing happens.
    TestCategory parent("P", "p"), child("C", "c");
    SecurityConsole_AddChildNode(parent, child);
    SecurityConsole_RemoveNode(child);
}

TEST_F(SecurityConsoleTest, AFailingCategoryIsReportedAndTheConsoleStaysUsable) {
    std::vector<std::string> tree;
    provided.change = [&](Provided& p) {
        p.beta->showThrows = true;
        p.gamma->titleThrows = true;
        p.alpha->onShow = [&] { tree = Tree(); };
    };
    ui::SetScript(ui::ParseScript("window \"SecurityConsole\"\n"
                                  "  select \"Beta\"\n"
                                  "  select \"Alpha\"\n"
                                  "  press \"Close\"\n"
                                  "alert \"SecurityConsole\"\n"
                                  "  press 1\n"));
    RunSecurityConsole();
    EXPECT_EQ(failures, "");
    EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{});
    EXPECT_EQ(tree.back(), "0 "); // the label that failed is empty
    EXPECT_EQ(Stored("SecurityConsole:Category"), "alpha");
}

TEST_F(SecurityConsoleTest, AThrowWhileRunningLeavesNoWindowProcedureOrOpenConsole) {
    provided.throws = true;
    ui::SetScript(ui::ParseScript("window \"SecurityConsole\" always\n  press \"Close\"\n"));
    EXPECT_THROW(RunSecurityConsole(), std::runtime_error);
    EXPECT_TRUE(windows::Live().empty());
    EXPECT_EQ(OpenSecurityConsole(), nullptr);
    EXPECT_EQ(views::LiveViews(), 0u);
}

TEST_F(SecurityConsoleTest, TheTreeIsFilledThenGivenItsProceduresAndEntry91) {
    Host::Get().RecordCalls(true);
    InstallSecurityConsole();
    ui::SetScript(ui::ParseScript("window \"SecurityConsole\"\n  press \"Close\"\n"));
    QvkHandler_OpenSecuritySettings();
    EXPECT_EQ(failures, "");
    SetSecurityConsoleRunner(nullptr);
    // The set-up calls of the tree, up to entry 91.
    std::vector<std::string> order;
    for (const tarv::host::CallRecord& c : Host::Get().Calls()) {
        if (c.table != views::kTreeProcsTable) continue;
        if (c.entry != 0 && c.entry != 8 && c.entry != 88 && c.entry != 34 && c.entry != 42 &&
            c.entry != 91)
            continue;
        order.push_back(std::to_string(c.entry) +
                        (c.entry == 91 ? c.args.substr(c.args.find(',')) : ""));
        if (c.entry == 91) break;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"0", "8", "8", "8", "8", "8", "88", "34", "42",
                                               "91, 0x0)"}));
}

TEST_F(SecurityConsoleTest, TheSettingsMenuRunsTheInstalledConsoleAndShutDownFreesTheProviders) {
    InstallSecurityConsole();
    ui::SetScript(ui::ParseScript("window \"SecurityConsole\"\n  press \"Close\"\n"));
    QvkHandler_OpenSecuritySettings();
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    SetSecurityConsoleRunner(nullptr);
    DestroySecurityConsoleProviders();
    EXPECT_EQ(SettingsCategories(), nullptr);
}

} // namespace
