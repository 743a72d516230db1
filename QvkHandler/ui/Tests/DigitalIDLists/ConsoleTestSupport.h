// The digital-ID branch of the settings console in tests: a test console that builds the tree
// from the registered factories and records the node changes the categories ask for, over the
// engine tests' digital-ID files and SoftHSM2 tokens of the test's own.
#pragma once
#include "EngineTestSupport.h"

#include "QvkHandler/DigitalIDCategories.h"
#include "QvkHandler/PropertyPages.h"
#include "Consoles/OpenSecurityConsole.h"

#include "HandlerRecords.h"
#include "SubPluginsHooks.h"
#include "SubPluginsQvkHandler.h"

#include <HxPKI/Providers/FileCredentialProvider.h>
#include <QvkHandler/FileAccessors.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include "CWyViews.h"
#include "HostTestUser.h"
#include "ToolkitSuites.h"
#include "UiTexts.h"

#include <algorithm>
#include <list>
#include <cstdlib>
#include <map>

using namespace enginetest;
using namespace QvkHandler;

namespace consoletest {

// The plug-in's string of that name, as UTF-8.
inline std::string Text(const char* key) {
    return QvkHandler::uitext::Str(key);
}

inline std::string Title(SCCategoryHandler& c) {
    const CHxText t = c.getTitle();
    if (!t.Text() || t.IsEmpty()) return "";
    int32_t n = 0;
    const char* bytes = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    return bytes ? std::string(bytes, static_cast<size_t>(n)) : "";
}

inline std::string Key(SCCategoryHandler& c) {
    const HxUtil::CMemBlob k = c.getIdentifier();
    return std::string(reinterpret_cast<const char*>(k.Data()), k.Size());
}

inline std::vector<SCCategoryHandler*> ChildrenOf(SCCategoryHandler& c) {
    std::vector<SCCategoryHandler*> out;
    auto it = c.beginChildren(), end = c.endChildren();
    if (!it.Get()) return out;
    for (; !(it == end); ++it)
        out.push_back(&*it);
    return out;
}

inline std::vector<std::string> Keys(const std::vector<SCCategoryHandler*>& nodes) {
    std::vector<std::string> out;
    for (SCCategoryHandler* n : nodes)
        out.push_back(Key(*n));
    return out;
}

// The console of the tests: the top-level categories the factories give, in order, and the
// node changes the categories ask for while it is open.
class TestConsole : public ISecurityConsole {
public:
    TestConsole() {
        struct Sink : SCCategorySink {
            explicit Sink(std::vector<std::unique_ptr<SCCategoryHandler>>& to) : to(to) {}
            SCCategorySink* Clone() const override { return new Sink(to); }
            void Put(SCCategoryHandler* const& c) override { to.emplace_back(c); }
            std::vector<std::unique_ptr<SCCategoryHandler>>& to;
        } sink(top);
        for (SettingsCategoryProc factory : *SettingsCategories())
            factory(&sink);
        SetOpenSecurityConsole(this);
    }
    ~TestConsole() override { SetOpenSecurityConsole(nullptr); }
    void AddChildNode(SCCategoryHandler& parent, SCCategoryHandler& child) override {
        log.push_back("+" + Key(parent) + "/" + Key(child));
    }
    void RemoveNode(SCCategoryHandler& child) override { log.push_back("-" + Key(child)); }

    std::vector<std::unique_ptr<SCCategoryHandler>> top;
    std::vector<std::string> log;
};

class DigitalIDCategories : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallSettingsCategories();
        if (!SettingsCategories() || SettingsCategories()->empty()) {
            RegisterSettingsCategory(&QvkHandler_DigitalIDCategories);
            RegisterSettingsCategory(&QvkHandler_TimeStampServerCategories);
        }
        ASSERT_TRUE(AddFile("user"));
        ASSERT_TRUE(AddFile("policy"));
        NewEngine(true);
        SetHandlerEngine();
    }
    void TearDown() override {
        SetDigitalIDCategoryFactory(nullptr);
        SetTimeStampServerCategoryFactory(nullptr);
        QvkHandlerRecord().engine = nullptr;
        EngineTest::TearDown();
    }
    // Attaches the file to the live file provider of the engine's context, as the files list's
    // attach button does: the provider's observers hear of it.
    bool AttachFile(const std::string& id) {
        HxPKI::Context& context = engine->Context();
        auto& provider = HxCrypt::FileCredentialProvider::FindProvider(context);
        const osutil::SecretBytes password = Password(id);
        std::string text(reinterpret_cast<const char*>(password.data()), password.size());
        auto added = provider.AddFile(context, new CBinaryFileAccessor(ids.Path(id + ".p12").c_str()),
                                      HxCrypt::MakeP12PasswordKey(HxUtil::CText(text.c_str())));
        return !(added == provider.FilesEnd(context));
    }
    // The registered handler record's engine is the test's.
    void SetHandlerEngine() { QvkHandlerRecord().engine = engine.get(); }
    // A SoftHSM2 token in a configuration of the test's own; the module's path.
    std::string SoftHsmToken(const std::string& label) {
        const std::string dir = Path("tokens");
        tarv::testing::RunShell("mkdir -p " + tarv::testing::ShellQuote(dir));
        const std::string conf = Path("softhsm2.conf");
        sigtest::WriteFile(conf, "directories.tokendir = " + dir + "\nobjectstore.backend = file\n");
        setenv("SOFTHSM2_CONF", conf.c_str(), 1);
        tarv::testing::RunShell("softhsm2-util --init-token --free --label " +
                                tarv::testing::ShellQuote(label) +
                                " --so-pin 87654321 --pin 1234 >/dev/null");
        return "/usr/lib/softhsm/libsofthsm2.so";
    }
};

// The console's lists in tests: categories shown in two new panes each, as the console shows
// them, and what the host's views show of them.
class ConsoleLists : public DigitalIDCategories {
protected:
    void SetUp() override {
        DigitalIDCategories::SetUp();
        ResetToolkitSuites(); // the dialog toolkit's tables are this host's
        tarv::host::ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        console.reset();
        panes.clear();
        tarv::host::ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        DigitalIDCategories::TearDown();
    }

    struct Panes {
        TarvView list, details;
        std::unique_ptr<CWyBaseView> listPane, detailsPane;
    };
    Panes& Show(SCCategoryHandler& category) {
        namespace views = tarv::host::ui::views;
        Panes p;
        p.list = views::NewPane("list pane");
        p.details = views::NewPane("details pane");
        p.listPane = std::make_unique<CWyBaseView>(p.list);
        p.detailsPane = std::make_unique<CWyBaseView>(p.details);
        category.activate(*p.listPane, *p.detailsPane);
        panes.push_back(std::move(p));
        return panes.back();
    }
    static TarvView ListIn(const Panes& p) {
        const std::vector<TarvView> lists = tarv::host::ui::views::FindViews(p.list, "list");
        EXPECT_EQ(lists.size(), 1u);
        return lists.empty() ? nullptr : lists.front();
    }
    // The page of the details pane's HTML view that is shown.
    static std::string ShownPage(const Panes& p) {
        namespace views = tarv::host::ui::views;
        std::string page;
        for (TarvView html : views::FindViews(p.details, "html"))
            if (views::IsShown(html)) page = views::PageOf(html);
        return page;
    }
    static std::string Failures() {
        std::string all;
        for (const std::string& f : tarv::host::ui::Failures())
            all += f + "\n";
        return all;
    }

    std::unique_ptr<TestConsole> console;
    std::list<Panes> panes; // references stay valid
};

} // namespace consoletest
