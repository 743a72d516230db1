// The digital-ID branch of the settings console over the engine tests' digital-ID files and a
// SoftHSM2 token of the test's own (softhsm2-util, one configuration per test): a test
// console builds the tree from the registered factories and follows the nodes the categories
// add and remove while it is open.
#include "ConsoleTestSupport.h"

using namespace consoletest;

namespace {

TEST_F(DigitalIDCategories, TheBranchComesFirstWithItsChildrenInOrder) {
    TestConsole console;
    // Tops are indexed next, so too few of them must stop the test here. More than two are
    // allowed.
    ASSERT_GE(console.top.size(), 2u);
    EXPECT_EQ(Key(*console.top[0]), "DigitalIDs");
    EXPECT_EQ(Key(*console.top[1]), "TimeStampServers");
    const std::vector<SCCategoryHandler*> children = ChildrenOf(*console.top[0]);
    // The order matters beyond this test: other tests reach the file category as child 1 and the
    // module category as child 3.
    EXPECT_EQ(Keys(children), (std::vector<std::string>{"Roaming Credentials", "FileDigitalIDs",
                                                        "KeychainDigitalIDs", "P11DigitalIDs"}));
    for (SCCategoryHandler* c : children)
        EXPECT_FALSE(Title(*c).empty()) << Key(*c);
    EXPECT_TRUE(ChildrenOf(*children[0]).empty()) << "no roaming accounts";
    EXPECT_TRUE(ChildrenOf(*children[2]).empty());
    // One node per file, keyed by its path and labelled with its name.
    const std::vector<SCCategoryHandler*> files = ChildrenOf(*children[1]);
    EXPECT_EQ(Keys(files), (std::vector<std::string>{ids.Path("user.p12"), ids.Path("policy.p12")}));
    // The comparison above does not stop the test on a mismatch, so the size is asserted before
    // files[0] is read.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Title(*files[0]), "user.p12");
    EXPECT_TRUE(console.log.empty()) << "building the tree asks the console nothing";
}

TEST_F(DigitalIDCategories, AFileAddedOrRemovedWhileTheConsoleIsOpenMovesItsNode) {
    TestConsole console;
    // The concrete type is needed for Children() and Retired(), which the checks below read
    // directly.
    auto* files = dynamic_cast<SCAllFilesCategoryHandler*>(ChildrenOf(*console.top[0])[1]);
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(AttachFile("stranger"));
    // The result is left unchecked; what counts is that the two files of the setup plus this one
    // still make three nodes.
    AttachFile("stranger"); // attached twice
    ASSERT_EQ(files->Children().size(), 3u) << "one node for the file";
    // An added node is logged as "+", the parent's key, "/" and its own key. Comparing the whole
    // log also shows that the second attach logged nothing.
    EXPECT_EQ(console.log, std::vector<std::string>{"+FileDigitalIDs/" + ids.Path("stranger.p12")});

    HxPKI::Context& context = engine->Context();
    auto& provider = HxCrypt::FileCredentialProvider::FindProvider(context);
    // Taken before the removal, so that the retired node can be recognised as the same object
    // afterwards.
    SCCategoryHandler* gone = files->Children()[2].get();
    for (auto it = provider.FilesBegin(context), end = provider.FilesEnd(context); !(it == end);
         ++it)
        if (HxUtil::EqualText(it->getAccessor()->GetPathText(),
                              HxUtil::CText(ids.Path("stranger.p12").c_str()))) {
            // The loop is left right after the removal, so the iterator of the removed file is
            // never advanced.
            ASSERT_TRUE(provider.RemoveFile(context, it));
            break;
        }
    ASSERT_EQ(files->Children().size(), 2u);
    ASSERT_EQ(files->Retired().size(), 1u);
    // The node has moved from one owning list to the other and was not destroyed, which is why
    // gone may still be dereferenced below.
    EXPECT_EQ(files->Retired()[0].get(), gone);
    EXPECT_EQ(Key(*gone), "") << "detached";
    EXPECT_EQ(Title(*gone), "");
    // The entry has no key after the "-", unlike that of a removed module, which still names its
    // path.
    EXPECT_EQ(console.log.back(), "-");
}

TEST_F(DigitalIDCategories, WithoutAConsoleTheChildListsStillChange) {
    // Declared outside the block so that the branch outlives the console it was built by.
    std::unique_ptr<SCCategoryHandler> top;
    {
        TestConsole console;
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
    // The module is added before the console is built, so its node comes from building the tree
    // and not from a later change.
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
    // Only a lower bound, since SoftHSM2 may show a free slot beside the initialised token. The
    // token is therefore looked up by label, not by position.
    ASSERT_GE(tokens.size(), 1u);
    std::vector<std::string> labels;
    for (SCCategoryHandler* t : tokens)
        labels.push_back(Title(*t));
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Console Token"), labels.end());
    // The token's key runs label, manufacturer, model and serial number together.
    for (SCCategoryHandler* t : tokens)
        if (Title(*t) == "Console Token") {
            // rfind with start 0 can match only at the beginning, so this is a prefix test: label
            // and manufacturer follow each other with no separator.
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
    const std::string slots =
        tarv::testing::RunShell("pkcs11-tool --module " + module + " --list-slots 2>/dev/null");
    for (SCCategoryHandler* t : tokens) {
        auto* token = dynamic_cast<SCTokenCategoryHandler*>(t);
        if (!token || Title(*t) != "Console Token") continue;
        const std::string page = TokenPageBody(*token->Token());
        EXPECT_NE(page.find(">Console Token</td>"), std::string::npos) << page;
        // A PKCS#11 serial number is a 16-character field and stands last in the key. The prefix
        // checked above is already 20 characters long, so the subtraction cannot wrap below zero.
        const std::string serial = Key(*t).substr(Key(*t).size() - 16);
        EXPECT_NE(slots.find(serial), std::string::npos) << slots;
        EXPECT_NE(page.find(serial), std::string::npos);
    }
    // A removed module leaves the tree at once; its node is kept as retired.
    modules->RemoveModuleNode(*loaded[0]);
    EXPECT_TRUE(ChildrenOf(*modules).empty());
    EXPECT_EQ(modules->Retired().size(), 1u);
    EXPECT_EQ(console.log.back(), "-" + module);
    // The environment belongs to the whole process, so the variable would otherwise still be set
    // for later tests.
    unsetenv("SOFTHSM2_CONF");
}

} // namespace
