// The digital-ID branch of the settings console over the engine tests' digital-ID files and a
// SoftHSM2 token of the test's own (softhsm2-util, one configuration per test): a test
// console builds the tree from the registered factories and follows the nodes the categories
// add and remove while it is open.
#include "EngineTestSupport.h"

#include "QvkHandler/DigitalIDCategories.h"
#include "QvkHandler/PropertyPages.h"
#include "QvkHandler/SecurityConsole.h"

#include "HandlerRecords.h"
#include "SubPluginsHooks.h"
#include "SubPluginsQvkHandler.h"

#include <HxPKI/Providers/FileCredentialProvider.h>
#include <QvkHandler/FileAccessors.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace enginetest;
using namespace QvkHandler;

namespace {

// The title as plain bytes. A title without text, an empty one and one whose bytes can't be had
// all give "", so a test that wants a title need only check that the result is not empty.
std::string Title(SCCategoryHandler& c) {
    const CHxText t = c.GetTitle();
    if (!t.Text() || t.IsEmpty()) return "";
    int32_t n = 0;
    const char* bytes = t.GetBytesRef(&n, 4);
    return bytes ? std::string(bytes, static_cast<size_t>(n)) : "";
}

// The key is built from the blob's size and not as a terminated string, so a zero byte inside it
// would not cut it short.
std::string Key(SCCategoryHandler& c) {
    const HxUtil::CMemBlob k = c.GetKey();
    return std::string(reinterpret_cast<const char*>(k.Data()), k.Size());
}

// Lists the children in the order of the category's own iterators. A begin iterator that holds
// nothing means no children and is caught before it is compared or advanced. The pointers are
// borrowed: they last only as long as the tree that owns the nodes.
std::vector<SCCategoryHandler*> ChildrenOf(SCCategoryHandler& c) {
    std::vector<SCCategoryHandler*> out;
    auto it = c.ChildrenBegin(), end = c.ChildrenEnd();
    if (!it.Get()) return out;
    for (; !(it == end); ++it)
        out.push_back(&*it);
    return out;
}

std::vector<std::string> Keys(const std::vector<SCCategoryHandler*>& nodes) {
    std::vector<std::string> out;
    for (SCCategoryHandler* n : nodes)
        out.push_back(Key(*n));
    return out;
}

// The console of the tests: the top-level categories the factories give, in order, and the
// node changes the categories ask for while it is open.
class TestConsole : public ISecurityConsole {
public:
    // Runs the registered factories in order and collects their categories in top. The console
    // registers itself only after that, so a factory runs while this console is not yet the open
    // one.
    TestConsole() {
        struct Sink : SCCategorySink {
            explicit Sink(std::vector<std::unique_ptr<SCCategoryHandler>>& to) : to(to) {}
            // A clone refers to the same vector, so categories put into a copy of the sink reach
            // top as well.
            SCCategorySink* Clone() const override { return new Sink(to); }
            // The raw pointer becomes owned by top here; a factory must hand over a heap object
            // that nobody else deletes.
            void Put(SCCategoryHandler* const& c) override { to.emplace_back(c); }
            std::vector<std::unique_ptr<SCCategoryHandler>>& to;
        } sink(top);
        for (SettingsCategoryProc factory : *SettingsCategories())
            factory(&sink);
        SetOpenSecurityConsole(this);
    }
    // The destructor's body runs before the members are destroyed, so the categories in top go
    // away when this console is no longer the open one.
    ~TestConsole() override { SetOpenSecurityConsole(nullptr); }
    // Changes are only logged, as text to compare: "+parent/child" for a node added and "-child"
    // for one removed. The key is read at the moment of the call, so a node that has already lost
    // its key logs a bare "-".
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
        // Registers the two factories directly if the installation left no list or an empty one.
        // Their order matters, because the tests expect the digital IDs at top[0] and the
        // time-stamp servers at top[1].
        if (!SettingsCategories() || SettingsCategories()->empty()) {
            RegisterSettingsCategory(&QvkHandler_DigitalIDCategories);
            RegisterSettingsCategory(&QvkHandler_TimeStampServerCategories);
        }
        // Both files are added before the engine is made. The tests count on exactly these two,
        // user before policy, as the file nodes at the start.
        ASSERT_TRUE(AddFile("user"));
        ASSERT_TRUE(AddFile("policy"));
        NewEngine(true);
        SetHandlerEngine();
    }
    void TearDown() override {
        SetDigitalIDCategoryFactory(nullptr);
        SetTimeStampServerCategoryFactory(nullptr);
        // The record holds a bare pointer to the engine, so it is cleared before the base class's
        // teardown can leave it dangling.
        QvkHandlerRecord().engine = nullptr;
        EngineTest::TearDown();
    }
    // Attaches the file to the live file provider of the engine's context, as the files list's
    // attach button does: the provider's observers hear of it.
    bool AttachFile(const std::string& id) {
        HxPKI::Context& context = engine->Context();
        auto& provider = HxCrypt::FileCredentialProvider::FindProvider(context);
        const osutil::SecretBytes password = Password(id);
        // The password comes as bytes with a length; the string supplies the terminating zero that
        // c_str() needs.
        std::string text(reinterpret_cast<const char*>(password.data()), password.size());
        auto added = provider.AddFile(context, new CBinaryFileAccessor(ids.Path(id + ".p12").c_str()),
                                      HxCrypt::PKCS12PasswordForm(HxUtil::CText(text.c_str())));
        // An end iterator from AddFile means that the file was not added.
        return !(added == provider.FilesEnd(context));
    }
    // The registered handler record's engine is the test's.
    void SetHandlerEngine() { QvkHandlerRecord().engine = engine.get(); }
    // A SoftHSM2 token in a configuration of the test's own; the module's path.
    std::string SoftHsmToken(const std::string& label) {
        // The order of the steps matters: the token directory must exist, the configuration must
        // name it, and the variable must be set before softhsm2-util runs, because the tool
        // inherits it from this process. The variable stays set afterwards so that the module,
        // once loaded into this process, finds the same token.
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

TEST_F(DigitalIDCategories, TheBranchComesFirstWithItsChildrenInOrder) {
    TestConsole console;
    // Further categories may follow these two, so only a lower bound is checked before indexing.
    ASSERT_GE(console.top.size(), 2u);
    EXPECT_EQ(Key(*console.top[0]), "DigitalIDs");
    EXPECT_EQ(Key(*console.top[1]), "TimeStampServers");
    const std::vector<SCCategoryHandler*> children = ChildrenOf(*console.top[0]);
    // The other tests rely on this order too: they take the files category at index 1 and the
    // modules category at index 3.
    EXPECT_EQ(Keys(children), (std::vector<std::string>{"Roaming Credentials", "FileDigitalIDs",
                                                        "KeychainDigitalIDs", "P11DigitalIDs"}));
    for (SCCategoryHandler* c : children)
        EXPECT_FALSE(Title(*c).empty()) << Key(*c);
    EXPECT_TRUE(ChildrenOf(*children[0]).empty()) << "no roaming accounts";
    EXPECT_TRUE(ChildrenOf(*children[2]).empty());
    // One node per file, keyed by its path and labelled with its name.
    const std::vector<SCCategoryHandler*> files = ChildrenOf(*children[1]);
    EXPECT_EQ(Keys(files), (std::vector<std::string>{ids.Path("user.p12"), ids.Path("policy.p12")}));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Title(*files[0]), "user.p12");
    EXPECT_TRUE(console.log.empty()) << "building the tree asks the console nothing";
}

TEST_F(DigitalIDCategories, AFileAddedOrRemovedWhileTheConsoleIsOpenMovesItsNode) {
    TestConsole console;
    // The cast gives null if the child at index 1 is of another type, which the next check reports
    // before the pointer is used.
    auto* files = dynamic_cast<SCAllFilesCategoryHandler*>(ChildrenOf(*console.top[0])[1]);
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(AttachFile("stranger"));
    AttachFile("stranger"); // attached twice
    // Two files from SetUp and the stranger make three. The second attach must add neither a node
    // nor a line to the console's log.
    ASSERT_EQ(files->Children().size(), 3u) << "one node for the file";
    EXPECT_EQ(console.log, std::vector<std::string>{"+FileDigitalIDs/" + ids.Path("stranger.p12")});

    HxPKI::Context& context = engine->Context();
    auto& provider = HxCrypt::FileCredentialProvider::FindProvider(context);
    // The address is taken before the removal, to show below that the very same node was moved to
    // the retired list and not destroyed.
    SCCategoryHandler* gone = files->Children()[2].get();
    for (auto it = provider.FilesBegin(context), end = provider.FilesEnd(context); !(it == end);
         ++it)
        if (HxUtil::EqualText(it->getAccessor()->getPath(),
                              HxUtil::CText(ids.Path("stranger.p12").c_str()))) {
            ASSERT_TRUE(provider.RemoveFile(context, it));
            // The loop stops at once, since the iterators may no longer hold after the provider's
            // list has changed.
            break;
        }
    ASSERT_EQ(files->Children().size(), 2u);
    ASSERT_EQ(files->Retired().size(), 1u);
    EXPECT_EQ(files->Retired()[0].get(), gone);
    // The retired node is still alive and can be asked, but it gives neither key nor title any
    // more.
    EXPECT_EQ(Key(*gone), "") << "detached";
    EXPECT_EQ(Title(*gone), "");
    // Only the sign is logged, so the key was already gone when the console was told of the
    // removal.
    EXPECT_EQ(console.log.back(), "-");
}

TEST_F(DigitalIDCategories, WithoutAConsoleTheChildListsStillChange) {
    std::unique_ptr<SCCategoryHandler> top;
    {
        TestConsole console;
        // Taking the category out of top lets it outlive the console, which is destroyed at the
        // end of this block. The emptied slot left behind holds null and deletes nothing.
        top = std::move(console.top[0]);
    }
    EXPECT_EQ(OpenSecurityConsole(), nullptr);
    auto* files = dynamic_cast<SCAllFilesCategoryHandler*>(ChildrenOf(*top)[1]);
    ASSERT_TRUE(AttachFile("stranger"));
    EXPECT_EQ(files->Children().size(), 3u);
}

TEST_F(DigitalIDCategories, ASoftHsmModuleAndItsTokenAreNodes) {
    const std::string module = SoftHsmToken("Console Token");
    HxPKI::Context& context = engine->Context();
    PKCS11::CredentialProvider& p11 = PKCS11::CredentialProvider::FromContext(context);
    // The module is loaded before the console is built, so its node belongs to the tree from the
    // start and does not depend on a later change.
    p11.AddModule(context, HxUtil::CText(module.c_str()));
    TestConsole console;
    auto* modules =
        dynamic_cast<SCModulesAndTokensCategoryHandler*>(ChildrenOf(*console.top[0])[3]);
    ASSERT_NE(modules, nullptr);
    const std::vector<SCCategoryHandler*> loaded = ChildrenOf(*modules);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(Key(*loaded[0]), module);
    EXPECT_FALSE(Title(*loaded[0]).empty());
    const std::vector<SCCategoryHandler*> tokens = ChildrenOf(*loaded[0]);
    // SoftHSM offers an uninitialized slot besides the token just made, so the test asks for at
    // least one token and then looks for its own by label.
    ASSERT_GE(tokens.size(), 1u);
    std::vector<std::string> labels;
    for (SCCategoryHandler* t : tokens)
        labels.push_back(Title(*t));
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Console Token"), labels.end());
    // The token's key runs label, manufacturer, model and serial number together.
    for (SCCategoryHandler* t : tokens)
        if (Title(*t) == "Console Token") {
            // rfind with position 0 tests for a prefix: the result is 0 only if the key begins
            // with the label and the maker's name follows with nothing between them.
            EXPECT_EQ(Key(*t).rfind("Console TokenSoftHSM", 0), 0u) << Key(*t);
        }
    // Their detail pages, with pkcs11-tool as the independent reader of the token.
    auto* moduleNode = dynamic_cast<SCModuleCategoryHandler*>(loaded[0]);
    ASSERT_NE(moduleNode, nullptr);
    const std::string modulePage = ModulePageBody(moduleNode->Module());
    EXPECT_NE(modulePage.find("<td align=left valign=middle>" + module + "</td>"), std::string::npos)
        << modulePage;
    EXPECT_NE(modulePage.find(VersionText(moduleNode->Module().GetCryptokiVersion())),
              std::string::npos);
    // The tool runs as a separate process and reads the same token only because SOFTHSM2_CONF is
    // still set.
    const std::string slots =
        tarv::testing::RunShell("pkcs11-tool --module " + module + " --list-slots 2>/dev/null");
    for (SCCategoryHandler* t : tokens) {
        auto* token = dynamic_cast<SCTokenCategoryHandler*>(t);
        if (!token || Title(*t) != "Console Token") continue;
        const std::string page = TokenPageBody(*token->Token());
        EXPECT_NE(page.find(">Console Token</td>"), std::string::npos) << page;
        // PKCS #11 gives a token's serial number a fixed field of 16 characters, and it comes last
        // in the key, so the last 16 characters are the serial number.
        const std::string serial = Key(*t).substr(Key(*t).size() - 16);
        EXPECT_NE(slots.find(serial), std::string::npos) << slots;
        EXPECT_NE(page.find(serial), std::string::npos);
    }
    // A removed module leaves the tree at once; its node is kept as retired.
    modules->RemoveModuleNode(*loaded[0]);
    EXPECT_TRUE(ChildrenOf(*modules).empty());
    EXPECT_EQ(modules->Retired().size(), 1u);
    // Unlike the detached file above, the module node still has its key when the console is told,
    // so the log names the module.
    EXPECT_EQ(console.log.back(), "-" + module);
    // The variable belongs to the whole process and names a file in this test's directory, so it
    // must not reach later tests.
    unsetenv("SOFTHSM2_CONF");
}

} // namespace
