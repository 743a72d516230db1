// The policy menu and task as the viewer shows them: the numbered favourites (ten of twelve,
// sorted, with their prefixes, doubled ampersands, icons and the separator), their removal on
// the next showing, the enable states of the document commands over documents of each kind,
// the task that comes with the task interface, and the text routines the commands share.
#include "PolicyTestSupport.h"

#include "SecPolicyMenus.h"
#include "SecPolicyText.h"

#include "SecPolicy/SecPolicyStartup.h"

#include "CResContext.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "TestFiles.h"
#include "CPrefsCab.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cstring>

namespace {

using namespace policytest;
namespace view = tarv::host::view;

constexpr const char* kMenu = "qvkline:SecPolicySecureTask";
// The common start of the numbered items' names. The position is appended, so the first favourite
// is this text and "1", the tenth this text and "10".
constexpr const char* kApply = "qvkline:SecureUITaskApplySecurityPolicy";

std::string Fixture() {
    return (std::filesystem::path(__FILE__).parent_path() /
            "../../host/tests/testdata/secure-plain.pdf")
        .string();
}

// Runs the module through its whole life for each case, from SecPolicy_Init to SecPolicy_Unload on
// a host of its own, so that menu items and favourites can't leak from one case into the next.
class PolicyMenus : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        // The icons the plug-in keeps belong to the host they came from: each case has its own.
        ResetResourceState();
        // A failed ASSERT here keeps the test body from running. The store is used only after this
        // call, which is when the favourites can be cleared.
        ASSERT_EQ(SecPolicy_Init(), 1);
        // The built-in favourites are cleared so that the tests' policies stand alone.
        for (const char* id : {secpolicy::kStdDefaultId, secpolicy::kPkiDefaultId})
            SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), id, false);
    }
    void TearDown() override {
        // Closing the front document brings the next one forward, so the loop runs until no window
        // is left. This comes before the unload, while the commands still have their module.
        while (TarvWyDoc d = view::FrontDocument())
            HX_HOST_CALL("test", (HostEntry<TarvViewDoc::CloseProc>(gTarvViewHFT,
                                                                     TarvViewDoc::kClose)(d, 0),
                                  0));
        EXPECT_EQ(SecPolicy_Unload(), 1);
        // Each menu item acquired from the viewer has to be given back by the unload; a forgotten
        // release shows up here as a number above zero.
        EXPECT_EQ(view::HeldUiMenuItems(), 0u);
        ResetResourceState();
    }
    // Stores a small password policy and marks it as a favourite, which is what puts it in the
    // menu. The id is returned so that a test can take the mark away again.
    std::string Favourite(const std::string& name, int32_t category = 2) {
        CHxCab p;
        p.PutAtom("SP_Handler", secpolicy::Atom(secpolicy::kStandardName));
        p.PutText("SP_Name", T(name).Text());
        CHxCab data;
        data.PutInt("Revision", 3);
        // The sub-cabinet is handed over to the policy, so data no longer owns it and must not be
        // filled any further.
        p.PutCab("SP_HandlerData", data.Handover());
        std::string id;
        SecPolicy_CreatePolicy(SecPolicy_GetPolicyStore(), p, &id);
        SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), id, true);
        // The category is set on the stored policy itself, after its creation, and not on the
        // caller's p.
        if (category == 1) SecPolicy_Find(SecPolicy_GetPolicyStore(), id)->PutInt("SP_Category", 1);
        return id;
    }
    // Opens the file in a viewer window.
    void Show(const std::string& file) {
        // The lambda puts the path and the opening into one guarded host call. The assertion stays
        // outside, since a failed ASSERT returns from the function it stands in.
        TarvPDDoc pd = HX_HOST_CALL("test", [&] {
            TarvPath path = HostEntry<TarvFiles::MakePathProc>(gTarvSupportHFT, TarvFiles::kMakePath)(
                nullptr, HostAtom("Cstring"), file.c_str(), nullptr);
            TarvPDDoc d = HostEntry<TarvPDModel::OpenDocProc>(gPDModelHFT, TarvPDModel::kOpenDoc)(
                path, nullptr, nullptr, 0);
            return d;
        }());
        ASSERT_NE(pd, nullptr);
        view::ShowDocument(pd);
        // This gives up the test's own hold on the document. The window keeps it open, and
        // TearDown closes it through the viewer.
        HX_HOST_CALL("test", (HostEntry<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose)(pd), 0));
    }
    // Picks the items whose names begin with kApply and keeps their menu order, so index 0 is the
    // first favourite shown.
    static std::vector<view::UiMenuItemShown> Numbered(const std::vector<view::UiMenuItemShown>& all) {
        std::vector<view::UiMenuItemShown> out;
        for (const auto& i : all)
            if (i.name.rfind(kApply, 0) == 0) out.push_back(i);
        return out;
    }
    static size_t Count(const std::vector<view::UiMenuItemShown>& all, const std::string& name) {
        return static_cast<size_t>(std::count_if(all.begin(), all.end(),
                                                 [&](const auto& i) { return i.name == name; }));
    }
};

TEST_F(PolicyMenus, TwelveFavouritesShowTheFirstTenByNameWithTheirPrefixesAndIcons) {
    // The names are stored out of order, so the order in the menu can come only from sorting.
    // Twelve are two too many: by name, Kilo and Lima are the ones left out.
    const char* names[] = {"Lima", "Alpha", "Kilo", "Bravo & Co", "Juliet", "Charlie",
                           "India", "Delta", "Hotel", "Echo", "Golf", "Foxtrot"};
    for (const char* n : names)
        Favourite(n, std::string(n) == "Alpha" ? 1 : 2);
    const auto shown = view::ShowUiMenu(kMenu);
    const auto numbered = Numbered(shown);
    // The digit after "&" is the key that chooses the item, and a single digit has to do for ten
    // items, so the tenth gets 0 while its name still ends in 10. The "&" in "Bravo & Co" is
    // doubled so that it is shown and not taken for another key.
    const std::vector<std::string> titles = {"&1 Alpha", "&2 Bravo && Co", "&3 Charlie",
                                             "&4 Delta", "&5 Echo", "&6 Foxtrot",
                                             "&7 Golf", "&8 Hotel", "&9 India", "&0 Juliet"};
    ASSERT_EQ(numbered.size(), titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(numbered[i].title, titles[i]);
        EXPECT_EQ(numbered[i].name, kApply + std::to_string(i + 1));
        EXPECT_EQ(shown[i].name, numbered[i].name); // they lead the menu
        EXPECT_FALSE(numbered[i].enabled);          // no document is open
    }
    EXPECT_FALSE(numbered[0].icon.empty()); // the icons' images: the tarvix test
    // The ten favourites take the places 0 to 9, so the separator follows directly and divides
    // them from the menu's other items.
    EXPECT_EQ(shown[10].name, "Separator");
    EXPECT_EQ(shown[10].title, "-");
    // Shown again: the same items, nothing doubled.
    const auto again = view::ShowUiMenu(kMenu);
    EXPECT_EQ(again.size(), shown.size());
    EXPECT_EQ(Count(again, "Separator"), 1u);
}

TEST_F(PolicyMenus, RemovedFavouritesLeaveNoStaleItemAndAGapStopsTheRemoval) {
    const std::string a = Favourite("A"), b = Favourite("B"), c = Favourite("C");
    EXPECT_EQ(Numbered(view::ShowUiMenu(kMenu)).size(), 3u);
    // Items 1 to 3 are in the menu from the last showing. The next one has to take all three out
    // and put back only A, again with the number 1.
    SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), b, false);
    SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), c, false);
    auto shown = view::ShowUiMenu(kMenu);
    ASSERT_EQ(Numbered(shown).size(), 1u);
    EXPECT_EQ(Numbered(shown)[0].title, "&1 A");
    EXPECT_EQ(Count(shown, "Separator"), 1u);

    SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), a, false);
    shown = view::ShowUiMenu(kMenu);
    EXPECT_TRUE(Numbered(shown).empty());
    EXPECT_EQ(Count(shown, "Separator"), 0u); // no favourites, no separator

    // Item 2 taken out behind the menu's back: the removal stops there and item 3 stays.
    SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), a, true);
    SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), b, true);
    SecPolicy_SetFavorite(SecPolicy_GetPolicyStore(), c, true);
    // This showing puts in the items 1 to 3 that the step below interferes with.
    view::ShowUiMenu(kMenu);
    HX_HOST_CALL("test", [&] {
        namespace M = TarvUiMenus;
        TarvUiMenu menu = HostEntry<M::AcquireMenuProc>(gTarvViewUserInterfaceHFT, M::kAcquireMenu)(kMenu);
        TarvUiMenuItem two = HostEntry<M::AcquireItemProc>(gTarvViewUserInterfaceHFT, M::kAcquireItem)(
            menu, (std::string(kApply) + "2").c_str());
        HostEntry<M::RemoveItemProc>(gTarvViewUserInterfaceHFT, M::kRemoveItem)(two);
        // Removing the item from the menu doesn't end the hold that acquiring it gave; that one
        // needs a release of its own.
        HostEntry<M::ReleaseItemProc>(gTarvViewUserInterfaceHFT, M::kReleaseItem)(two);
        return 0;
    }());
    shown = view::ShowUiMenu(kMenu);
    // The removal takes out item 1, finds no item 2 and ends. The three favourites are then added
    // afresh, so the old item 3 stands beside the new one and the name occurs twice.
    EXPECT_EQ(Count(shown, kApply + std::string("3")), 2u);
}

TEST_F(PolicyMenus, DocumentCommandsAreEnabledByTheActiveDocument) {
    const std::string dir = Profile() + "/../menu-docs-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string encrypted = dir + "/encrypted.pdf", signedDoc = dir + "/signed.pdf";
    // The user password is empty, so the viewer can open the file without asking, while the owner
    // password still makes it an encrypted document.
    ASSERT_EQ(tarv::testing::Shell("qpdf --encrypt '' owner-7 256 -- " + Fixture() + " " + encrypted)
                  .status,
              0);
    // A signature field whose value is a signature dictionary.
    ASSERT_EQ(tarv::testing::Shell(
                  "/usr/bin/python3 -c \"import pikepdf,sys\n"
                  "p=pikepdf.open(sys.argv[1])\n"
                  "s=p.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Sig))\n"
                  "f=p.make_indirect(pikepdf.Dictionary(FT=pikepdf.Name.Sig,T='Sig1',V=s,"
                  "Subtype=pikepdf.Name.Widget,Rect=[0,0,0,0],P=p.pages[0].obj))\n"
                  "p.pages[0].obj.Annots=pikepdf.Array([f])\n"
                  "p.Root.AcroForm=pikepdf.Dictionary(Fields=pikepdf.Array([f]),SigFlags=3)\n"
                  "p.save(sys.argv[2])\" " +
                  Fixture() + " " + signedDoc)
                  .status,
              0);
    secpolicy::CSecPolicyMenuItemSet* set = secpolicy::SecPolicy_MenuItems();
    ASSERT_NE(set, nullptr);
    // One row gives the document and the expected state of four commands. The last two differ only
    // when no document is open: one manages policies in general, the other needs a document to do
    // it for.
    struct Case {
        std::string file; // empty: no document
        bool show, remove, manage, manageForDoc;
    };
    // Removal needs security to remove, so it is on for the encrypted file alone. The signed file
    // leaves the other commands as they are for the plain one.
    const Case cases[] = {
        {"", false, false, true, false},
        {Fixture(), true, false, true, true},
        {encrypted, true, true, true, true},
        {signedDoc, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.file.empty()) Show(c.file);
        const auto shown = view::ShowUiMenu(kMenu);
        auto enabled = [&](const std::string& name) {
            // A name that isn't in the menu is reported as a failure. Just returning false would
            // let a missing item pass as a disabled one wherever false is expected.
            for (const auto& i : shown)
                if (i.name == name) return i.enabled;
            ADD_FAILURE() << name;
            return false;
        };
        EXPECT_EQ(enabled("qvkline:SecureUITaskChangeSecuritySettings"), c.show);
        EXPECT_EQ(enabled("qvkline:SecureUITaskRemoveSecuritySettings"), c.remove);
        EXPECT_EQ(enabled("qvkline:SecureUITaskLaunchPolicyStudio"), c.manage);
        // These ask the item objects directly, without the menu. For items 0 and 1 the answers
        // must agree with what the menu showed above.
        EXPECT_EQ(set->fixed[12]->ComputeEnabled(), c.manageForDoc);
        EXPECT_EQ(set->fixed[0]->ComputeEnabled(), c.show);
        EXPECT_EQ(set->fixed[1]->ComputeEnabled(), c.remove);
        // The window is closed before the next row, or its commands could be judged by this row's
        // document. After the last row the policy-server menu is shown without any document.
        while (TarvWyDoc d = view::FrontDocument())
            HX_HOST_CALL("test", (HostEntry<TarvViewDoc::CloseProc>(gTarvViewHFT,
                                                                     TarvViewDoc::kClose)(d, 0),
                                  0));
    }
    // The policy-server commands answer disabled without a rights-management client.
    for (const auto& i : view::ShowUiMenu("qvkline:SecPolicyKvtMenu"))
        EXPECT_EQ(i.enabled, i.name == "qvkline:SecureUITaskRefreshPolicies") << i.name;
    std::filesystem::remove_all(dir);
}

TEST_F(PolicyMenus, TheTaskAttachesWhenTheTaskInterfaceComesUpOnce) {
    // Before the task interface is up there is no task, only one handler waiting for the notice.
    EXPECT_EQ(secpolicy::SecPolicy_TaskItems(), nullptr);
    EXPECT_EQ(view::NamedHandlers(kTarvTaskUIInitialize), 1u);
    view::InitializeTaskUI();
    secpolicy::CSecPolicyMenuItemSet* set = secpolicy::SecPolicy_TaskItems();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->task);
    // The handler has taken itself off after its first run. The second initialization therefore
    // finds nobody to call, and the set is the same object as before.
    EXPECT_EQ(view::NamedHandlers(kTarvTaskUIInitialize), 0u);
    view::InitializeTaskUI();
    EXPECT_EQ(secpolicy::SecPolicy_TaskItems(), set);
    Favourite("Only");
    // With both the menu's and the task's items in place, the single favourite must still appear
    // once and not once for each set.
    EXPECT_EQ(Numbered(view::ShowUiMenu(kMenu)).size(), 1u);
}

TEST(PolicyMenusLibraryHost, TheDocumentLibraryHasNeitherTaskNorMenu) {
    tarv::host::HostConfig cfg = tarv::host::HostConfig::Default();
    // The product name is what makes the host a document library here. It has to be in the
    // configuration before the host is booted, which is why this test doesn't use the fixture with
    // its default host.
    cfg.configuration["Product"] = "Orvane PDF Library";
    tarv::testing::BootHost(cfg);
    // The start succeeds in this host too; it just leaves out the menu, the task and the waiting
    // handler.
    ASSERT_EQ(SecPolicy_Init(), 1);
    EXPECT_EQ(secpolicy::SecPolicy_MenuItems(), nullptr);
    EXPECT_EQ(secpolicy::SecPolicy_TaskItems(), nullptr);
    EXPECT_EQ(view::NamedHandlers(kTarvTaskUIInitialize), 0u);
    EXPECT_FALSE(view::ShowUiMenu(kMenu).front().enabled); // the viewer's items, no procedures
    EXPECT_EQ(SecPolicy_Unload(), 1);
    // Boots the default host again, so that tests running later in this process don't find
    // themselves in the library host.
    tarv::testing::BootHost();
}

TEST(PolicyText, AddressesAndNarrowTexts) {
    tarv::testing::BootHost();
    using secpolicy::BuildURL;
    CHxText host = T("example.org"), path = T("a/b"), user = T("u"), pw = T("p"), q = T("x=1"),
            frag = T("top"), empty = T("");
    // The first number chooses the scheme: 2 gives https here, 1 http and 3 ftp in the lines
    // below. The port is written out even though 443 is the usual one for https.
    EXPECT_EQ(BuildURL(2, &host, 443, nullptr, nullptr, nullptr, nullptr, nullptr),
              "https://example.org:443");
    // Port 0 means that no port is written. The builder puts in the marks between the parts
    // itself: "/" before the path, "?" before the query and "#" before the fragment.
    EXPECT_EQ(BuildURL(1, &host, 0, &path, &user, &pw, &q, &frag), "http://u:p@example.org/a/b?x=1#top");
    // An empty password counts as none, so its colon is dropped too: "u@" and not "u:@".
    EXPECT_EQ(BuildURL(3, &host, 21, nullptr, &user, &empty, nullptr, nullptr), "ftp://u@example.org:21");
    // An unknown scheme number leaves the bare host. Without a host the result is empty, whatever
    // else is given.
    EXPECT_EQ(BuildURL(9, &host, 0, nullptr, nullptr, nullptr, nullptr, nullptr), "example.org");
    EXPECT_EQ(BuildURL(2, nullptr, 443, nullptr, nullptr, nullptr, nullptr, nullptr), "");

    struct Narrow {
        std::string utf8, narrow;
    };
    // A text that fits Latin-1 comes back in that encoding, so the two bytes C3 A9 become the
    // single byte E9. One character beyond it switches the whole text to escaped UTF-8: the euro
    // sign gives %E2%82%AC, and the space after it becomes %20, which it would not in the first
    // form.
    for (const Narrow& n : {Narrow{"plain", "plain"}, Narrow{"caf\xC3\xA9", "caf\xE9"},
                            Narrow{"\xE2\x82\xAC 5", "%E2%82%AC%205"},
                            // Beyond Latin-1: the URL escaper's set, an escape kept as it is.
                            Narrow{"\xE2\x82\xAC/a?b=c&d~", "%E2%82%AC/a?b=c&d%7E"},
                            Narrow{"\xE2\x82\xAC%41<\"{}`^\\\x7F", "%E2%82%AC%41%3C%22%7B%7D%60%5E%5C%7F"}}) {
        // The result is an array that belongs to the caller and has to be freed with delete[].
        char* s = secpolicy::HostTextToNarrow(secpolicy::TextOfUtf8(n.utf8));
        EXPECT_EQ(std::string(s), n.narrow);
        delete[] s;
    }

    // room is the size of the buffer passed in, size what the routine reports back. The result is
    // 0 for success, 1 for malformed input and 2 for a buffer that is too small.
    struct Latin {
        std::string in;
        size_t room;
        int32_t result;
        size_t size;
        std::string out;
    };
    // With room for 2, the three characters of the second row yield "ab", the result 2 and the
    // size 3, which is the room a second try would need. Malformed input leaves the size at the 8
    // passed in, and what came before the bad byte is already written.
    const Latin cases[] = {
        {"ab\xC3\xA9", 8, 0, 3, "ab\xE9"},
        {"ab\xC3\xA9", 2, 2, 3, "ab"},     // too small: counts on
        {"\x80x", 8, 1, 8, ""},            // a stray continuation byte
        {"a\xC3", 8, 1, 8, "a"},           // cut off at the end
        {"\xFE\x80\x80\x80\x80\x80\x80", 8, 1, 8, ""}, // more than five continuation bytes
        {"\xF8\x88\x80\x80\x80", 8, 0, 1, "\x00"},      // five bytes: the low eight bits
    };
    for (const Latin& c : cases) {
        SCOPED_TRACE(c.in);
        unsigned char buf[8] = {};
        // The size goes in as the room and comes back as the count, so each case needs a variable
        // of its own.
        size_t size = c.room;
        EXPECT_EQ(secpolicy::Utf8ToLatin1(reinterpret_cast<const unsigned char*>(c.in.data()),
                                          c.in.size(), buf, &size),
                  c.result);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), c.out.size()), c.out);
    }
}

TEST(PolicyText, StringTableTextsAreCutWithinTheBuffer) {
    tarv::testing::BootHost();
    // UTF-16BE "FE FF 'A' 'B' 'C'": a 7-byte buffer keeps the marker and 'A' whole, then a
    // double zero within six bytes.
    const std::string utf16("\xFE\xFF\x00" "A\x00" "B\x00" "C", 8);
    char buf[7];
    // The buffer is filled with a visible character, so that a byte the routine leaves alone can
    // be told from a zero it wrote.
    std::memset(buf, 'x', sizeof buf);
    // The marker and 'A' take 4 bytes and the double zero 2, which makes 6 of 7. 'B' would need 8
    // with its end, and the odd last byte can't hold half a character, so it stays 'x'.
    secpolicy::CopyResourceText(utf16.data(), utf16.size(), buf, sizeof buf);
    // The literals are split after \x00 because a hex escape takes in every hex digit that
    // follows, and A, B and C are hex digits. The length is given because the text contains zeros.
    EXPECT_EQ(std::string(buf, 6), std::string("\xFE\xFF\x00" "A\x00\x00", 6));
    EXPECT_EQ(buf[6], 'x');
    // Room for everything: the text and its double-zero end.
    char whole[16];
    // The 8 bytes of text and the 2 of the end make the 10 that are compared.
    secpolicy::CopyResourceText(utf16.data(), utf16.size(), whole, sizeof whole);
    EXPECT_EQ(std::string(whole, 10), utf16 + std::string("\0\0", 2));
    // 8-bit texts end with a zero in the last byte.
    char small[4];
    secpolicy::CopyResourceText("Hello", 5, small, sizeof small);
    EXPECT_EQ(std::string(small), "Hel");
    char title[64];
    // The same string number is read in two ways, into a plain buffer and through CHxText, and
    // both have to give the same text.
    secpolicy::GetResourceStringByIndex(649, title, sizeof title);
    EXPECT_EQ(std::string(title), secpolicy::Utf8Of(CHxText(uint16_t(649))));
    // A changed first letter shows whether the next call writes at all. Even an empty result would
    // overwrite it with a zero.
    title[0] = 'z';
    secpolicy::GetResourceStringByIndex(2598, title, sizeof title);
    EXPECT_EQ(title[0], 'z'); // past the table: nothing
}

TEST(PolicyText, TheOnlineServiceIsHttpsUnlessHttpIsAllowed) {
    tarv::testing::BootHost();
    // The address is built anew at each call, so the second comparison sees the preference that
    // was set in between.
    auto url = [] { return secpolicy::Utf8Of(secpolicy::MakeOnlineServiceURL()); };
    EXPECT_EQ(url(), std::string("https://") + secpolicy::kOnlineServiceHost + ":443");
    CPrefsCab("Security").PutBool("Rmx:AllowConnectViaHTTP", true);
    // Only the scheme changes with the preference. The port stays 443 for http as well.
    EXPECT_EQ(url(), std::string("http://") + secpolicy::kOnlineServiceHost + ":443");
}

} // namespace

namespace {

// Items 1 and 2 over an encrypted document: its properties at the security panel, then its
// security removed, which the next save writes.
TEST_F(PolicyMenus, TheSecurityPanelShowsAndRemovingSecurityIsSaved) {
    const std::string dir = Profile() + "/../menu-remove-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string encrypted = dir + "/encrypted.pdf", out = dir + "/out.pdf";
    ASSERT_EQ(tarv::testing::Shell("qpdf --encrypt '' owner-7 256 -- " + Fixture() + " " + encrypted)
                  .status,
              0);
    // The empty user password lets the document open without a prompt; it is encrypted all the
    // same, which the removal needs.
    Show(encrypted);
    EXPECT_EQ(view::ChooseUiMenuItem("qvkline:SecureUITaskChangeSecuritySettings"), "");
    ASSERT_EQ(view::PropertiesShown().size(), 1u);
    EXPECT_EQ(view::PropertiesShown()[0], "DocSecurity");
    EXPECT_EQ(view::ChooseUiMenuItem("qvkline:SecureUITaskRemoveSecuritySettings"), "");
    // The removal so far concerns the open document only. Show() has given up its own handle, so
    // the document is fetched from the front window and saved under another name.
    HX_HOST_CALL("test", [&] {
        TarvPDDoc pd = HostEntry<TarvViewDoc::PDDocProc>(gTarvViewHFT, TarvViewDoc::kPDDoc)(
            view::FrontDocument());
        TarvPath path = HostEntry<TarvFiles::MakePathProc>(gTarvSupportHFT, TarvFiles::kMakePath)(
            nullptr, HostAtom("Cstring"), out.c_str(), nullptr);
        HostEntry<TarvPDSave::SaveProc>(gCoreToolHFT, TarvPDSave::kSave)(pd, kTarvPDSaveFull, path,
                                                                        nullptr, nullptr, nullptr);
        return 0;
    }());
    // qpdf ends with 2 for a file that isn't encrypted. A file that kept its empty user password
    // would give 3, so this check can't be passed by a document that merely opens without asking.
    EXPECT_EQ(tarv::testing::Shell("qpdf --requires-password " + out).status, 2); // not encrypted
    // Without security there is nothing to remove.
    const auto shown = view::ShowUiMenu(kMenu);
    // The document is still open in its window, so the command is off because the security is gone
    // and not for want of a document.
    for (const auto& i : shown)
        if (i.name == "qvkline:SecureUITaskRemoveSecuritySettings") {
            EXPECT_FALSE(i.enabled);
        }
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

namespace ui = tarv::host::ui;

// With the online service configured as the policy server, its item gets no procedures and the
// web console opens the subscription link.
TEST_F(PolicyMenus, TheOnlineServiceAsServerTakesTheItemsProcedures) {
    // The menu is shown again for every question, so the answer follows the preferences of that
    // moment. An item that isn't there counts as a failure.
    auto enabled = [](const char* menu, const char* name) {
        for (const auto& i : view::ShowUiMenu(menu))
            if (i.name == name) return i.enabled;
        ADD_FAILURE() << name << " is not in " << menu;
        return false;
    };
    auto secureUsing = [&] { return enabled(kMenu, "qvkline:SecureUITaskSecureUsingOrvane"); };
    auto webConsole = [&] {
        return enabled("qvkline:SecPolicyKvtMenu", "qvkline:SecureUITaskLaunchWebConsole");
    };
    EXPECT_TRUE(secureUsing()); // offered while no server is configured
    EXPECT_FALSE(webConsole()); // no server: nothing to open
    CPrefsCab("Security").PutText("Rmx:ServerURL", secpolicy::MakeOnlineServiceURL().Text());
    // Procedures once given stay; a new set on a fresh viewer gets none.
    EXPECT_EQ(SecPolicy_Unload(), 1);
    // The items get their procedures when the set is made, so the new server preference can show
    // its effect on them only after an unload and a new start.
    ASSERT_EQ(SecPolicy_Init(), 1);
    EXPECT_FALSE(secureUsing());
    EXPECT_TRUE(webConsole());
    CPrefsCab("Security").PutText("Rmx:ServerURL", T("https://policies.example.invalid:443").Text());
    EXPECT_FALSE(webConsole()); // another server's console needs the rights-management client
    // The online service is put back as the server, since the command below acts on the address
    // that is configured when it runs.
    CPrefsCab("Security").PutText("Rmx:ServerURL", secpolicy::MakeOnlineServiceURL().Text());
    // The list is emptied first, so that the one call counted below is the web console's own.
    secpolicy::PendingServiceCalls().clear();
    secpolicy::SecPolicyCmd_OpenWebConsole();
    ASSERT_EQ(secpolicy::PendingServiceCalls().size(), 1u);
    EXPECT_EQ(secpolicy::PendingServiceCalls()[0],
              "help topic hosted_onlineservices &action=pelmuro_subscription");
}

// In the library host the enable tests that need a document answer false.
TEST(PolicyMenusLibraryHost, EnableTestsWithoutAViewerAnswerFalse) {
    tarv::host::HostConfig cfg = tarv::host::HostConfig::Default();
    cfg.configuration["Product"] = "Orvane PDF Library";
    tarv::testing::BootHost(cfg);
    ASSERT_EQ(SecPolicy_Init(), 1);
    const std::string fixture = Fixture();
    TarvPDDoc pd = HX_HOST_CALL("test", [&] {
        TarvPath path = HostEntry<TarvFiles::MakePathProc>(gTarvSupportHFT, TarvFiles::kMakePath)(
            nullptr, HostAtom("Cstring"), fixture.c_str(), nullptr);
        return HostEntry<TarvPDModel::OpenDocProc>(gPDModelHFT, TarvPDModel::kOpenDoc)(path, nullptr,
                                                                                    nullptr, 0);
    }());
    // A document is put on show so that the null view and document below come from the missing
    // viewer and not from there being nothing open.
    view::ShowDocument(pd);
    secpolicy::SecPolicyDocContext c;
    EXPECT_EQ(c.view, nullptr);
    EXPECT_EQ(c.doc, nullptr);
    // None of the three may fail on the null view: without a viewer the answer is a plain no.
    EXPECT_FALSE(secpolicy::SecPolicy_CanShowDocSecurity());
    EXPECT_FALSE(secpolicy::SecPolicy_CanChangeSecurity(c.view));
    EXPECT_FALSE(secpolicy::SecPolicy_CanApplyToDocument(c.view));
    // The windows are closed first, then the test's own hold on the document, which this test has
    // kept since opening it.
    while (TarvWyDoc d = view::FrontDocument())
        HX_HOST_CALL("test", (HostEntry<TarvViewDoc::CloseProc>(gTarvViewHFT, TarvViewDoc::kClose)(d, 0), 0));
    HX_HOST_CALL("test", (HostEntry<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose)(pd), 0));
    EXPECT_EQ(SecPolicy_Unload(), 1);
    tarv::testing::BootHost();
}

} // namespace
