// The category handlers and the HTML summary: the handler tree of 12 categories built by a
// small builder as the consoles build it, the columns per mode, and every item's HTML document
// checked by python3's html.parser (tags closed in order, shaded rows, escaping, the
// right-to-left head, day counts), and three of them as headless chromium shows them.
#include "SectionTestSupport.h"

#include "RizOre/Settings/SettingsHandlers.h"
#include "RizOre/Settings/SettingsSections.h"

#include "CResContext.h"
#include "CUtil.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "PluginMain.h"
#include "TestFiles.h"
#include "ToolOutput.h"

#include <TarvCF.h>
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace settingstest;
namespace ui = tarv::host::ui;

// The path comes from the source file's own location, so the tests find their data from whatever
// directory they are started in, as long as the source tree stays where it was compiled.
std::string Fixture(const std::string& name) {
    const std::string here = __FILE__;
    return tarv::testing::ReadFile(here.substr(0, here.rfind('/')) + "/testdata/" + name);
}
std::string Checker() {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/testdata/html_check.py";
}

// The consoles' handler tree over a settings tree, as the table of the category handlers
// says; owns the items.
struct Consoles {
    // Owns the top handlers; child handlers belong to their parents. Handlers refer to items by
    // plain pointer, so both vectors have to live as long as the tree is used.
    std::vector<std::unique_ptr<SecuritySettingsHandler>> top;
    std::vector<std::unique_ptr<SecuritySettingsItem>> items;
    // Points into top and stays null in mode 1, where no summary handler is made.
    SummaryHandler* summary = nullptr;

    // A null or unset setting is passed over, so callers may hand in optional parts without asking
    // first. The item is stored before its address goes to the handler, so it has an owner from
    // the start.
    void Add(SecuritySettingsHandler& h, ISettingsValue* setting) {
        if (!setting || !setting->isSet()) return;
        items.emplace_back(CreateSettingsItem(setting));
        h.addItem(items.back().get());
    }
    // The null test sits in the loop condition: a list that does not exist adds nothing.
    void AddEach(SecuritySettingsHandler& h, IArraySetting* list) {
        for (size_t i = 0; list && i < list->count(); ++i)
            Add(h, list->at(i));
    }
    // In mode 0 the new handler gets the summary as its parent, in mode 1 none. Build therefore
    // has to make the summary before the first call. The returned pointer stays good when the
    // vector grows, since just the owning pointers move, not the handlers.
    template <class H> H* Top(uint32_t mode) {
        auto made = std::make_unique<H>(mode, mode == 0 ? summary : nullptr);
        H* h = made.get();
        top.push_back(std::move(made));
        return h;
    }
    // Ownership goes to the parent handler, and the plain pointer is kept for adding items. The
    // parent is also given to the constructor, which is how an item added to a child can be handed
    // up.
    template <class H> H* Child(SecuritySettingsHandler& parent, uint32_t mode) {
        auto made = std::make_unique<H>(mode, &parent);
        H* h = made.get();
        parent.addChildHandler(std::move(made));
        return h;
    }
    static bool Set(ISettingsValue* v) { return v && v->isSet(); }

    // Fills an empty Consoles from a settings tree; mode 0 is the import view with a summary, mode
    // 1 the export view without. A category gets a handler when at least one of its parts is set.
    // The order of the blocks is the order in top, which the tests rely on when they use an index:
    // with the update settings present in mode 0, top[0] is the summary and top[1] the update
    // handler.
    void Build(ISecuritySettings& s, uint32_t mode) {
        if (mode == 0) {
            auto made = std::make_unique<SummaryHandler>();
            summary = made.get();
            top.push_back(std::move(made));
        }
        if (Set(s.getOrvaneAutoUpdateSettings()) || Set(s.getCustomAutoUpdateSettings())) {
            auto* h = Top<AutomaticUpdateSettingsHandler>(mode);
            Add(*h, s.getOrvaneAutoUpdateSettings());
            Add(*h, s.getCustomAutoUpdateSettings());
        }
        if (Set(s.getTrustedIdentities())) AddEach(*Top<TrustSettingsHandler>(mode), s.getTrustedIdentities());
        if (Set(s.getSignatureCreationGeneral()))
            Add(*Top<SigningPreferenceSettingsHandler>(mode), s.getSignatureCreationGeneral());
        // One array serves both the test for an empty category and the adding, so the items follow
        // the order written here. Unset entries are dropped by Add.
        ISettingsValue* val[] = {s.getSignatureValidationGeneral(), s.getSignatureValidationProviders(),
                                 s.getSignatureValidationOCSP(), s.getSignatureValidationCRL(),
                                 s.getSignatureValidationChainBuild()};
        if (Set(val[0]) || Set(val[1]) || Set(val[2]) || Set(val[3]) || Set(val[4])) {
            auto* h = Top<SignatureValidationSettingsHandler>(mode);
            for (ISettingsValue* v : val) Add(*h, v);
        }
        // Either kind of policy brings up the common parent, but each child is made just for its
        // own kind. With password policies alone the tree reads SecurityPolicy(PasswordPolicy),
        // without an empty certificate branch.
        if (Set(s.getPasswordPolicies()) || Set(s.getCertificatePolicies())) {
            auto* h = Top<SecurityPolicySettingsHandler>(mode);
            if (Set(s.getPasswordPolicies()))
                AddEach(*Child<PasswordSecurityPolicySettingsHandler>(*h, mode), s.getPasswordPolicies());
            if (Set(s.getCertificatePolicies()))
                AddEach(*Child<CertificateSecurityPolicySettingsHandler>(*h, mode), s.getCertificatePolicies());
        }
        if (Set(s.getDigitalIDsGeneral()) || Set(s.getDigitalIDFiles()) || Set(s.getAttributeCertFiles())) {
            auto* h = Top<DigitalIDSettingsHandler>(mode);
            // The general settings hang on the category itself, while files and attribute
            // certificates go to a child each.
            Add(*h, s.getDigitalIDsGeneral());
            if (Set(s.getDigitalIDFiles())) AddEach(*Child<DigitalIDFileHandler>(*h, mode), s.getDigitalIDFiles());
            if (Set(s.getAttributeCertFiles()))
                AddEach(*Child<DigitalIDAttributeHandler>(*h, mode), s.getAttributeCertFiles());
        }
        // Unlike the digital IDs, the accounts get no child handler: they follow the general
        // settings in the same list.
        if (Set(s.getRoamingIDsGeneral()) || Set(s.getRoamingIDsAccounts())) {
            auto* h = Top<RoamingIDSettingsHandler>(mode);
            Add(*h, s.getRoamingIDsGeneral());
            AddEach(*h, s.getRoamingIDsAccounts());
        }
        if (Set(s.getTimeStampServers()) || Set(s.getDefaultTimeStampServer()) ||
            Set(s.getOrvanePolicyServers()) || Set(s.getDefaultKvtServer())) {
            auto* h = Top<ServerConnectionsSettingsHandler>(mode);
            // The two server kinds are tested again, because the category exists as soon as one of
            // them is set. In each child the default server is added before the list, so it comes
            // first.
            if (Set(s.getOrvanePolicyServers()) || Set(s.getDefaultKvtServer())) {
                auto* k = Child<SolvaneServerSettingsHandler>(*h, mode);
                Add(*k, s.getDefaultKvtServer());
                AddEach(*k, s.getOrvanePolicyServers());
            }
            if (Set(s.getTimeStampServers()) || Set(s.getDefaultTimeStampServer())) {
                auto* t = Child<TimestampServerSettingsHandler>(*h, mode);
                Add(*t, s.getDefaultTimeStampServer());
                AddEach(*t, s.getTimeStampServers());
            }
        }
    }
};

// Writes the tree as one line: names parted by spaces, children in brackets behind their parent by
// recursion. A policy handler with one child and a roaming handler give
// "SecurityPolicy(PasswordPolicy) RoamingID".
std::string Names(const std::vector<std::unique_ptr<SecuritySettingsHandler>>& handlers) {
    std::string out;
    for (auto& h : handlers) {
        out += (out.empty() ? "" : " ") + h->name;
        if (!h->children.empty()) out += "(" + Names(h->children) + ")";
    }
    return out;
}

class SettingsSummary : public SectionTest {
protected:
    // A merged tree of the files.
    ISecuritySettings& Merged(const std::string& xml) {
        // The tree belongs to this store, which the fixture holds so that it outlives the handlers
        // a test builds on it. A second call replaces the store and ends the tree returned before.
        store = std::make_unique<CSecuritySettingsStore>();
        EXPECT_TRUE(store->Merge(xml, 255));
        return store->merged();
    }
    std::unique_ptr<CSecuritySettingsStore> store;
};

TEST_F(SettingsSummary, TheTreesOfBothModes) {
    // The identity carries import action 0 and is expected in neither tree; the policy with action
    // 1 is. So the names below also test that a list without an entry to import does not bring up
    // its category.
    ISecuritySettings& s = Merged(File(
        "<PasswordPolicies><Policy><ImportAction>1</ImportAction><Name>P</Name></Policy></PasswordPolicies>"
        "<RoamingIDs><General><Kerberos>k</Kerberos></General></RoamingIDs>"
        "<TrustedIdentities><Identity><ImportAction>0</ImportAction></Identity></TrustedIdentities>"));
    Consoles import;
    import.Build(s, 0);
    EXPECT_EQ(Names(import.top), "Summary SecurityPolicy(PasswordPolicy) RoamingID");
    EXPECT_EQ(import.summary->summaryItems.size(), 3u); // its own, then one per category
    EXPECT_EQ(import.top[1]->items.size(), 1u);          // the policy, handed up
    // Two items in all, the policy and the roaming general settings. The policy was added to the
    // PasswordPolicy child and climbs over SecurityPolicy to the summary, so it shows at each of
    // these levels.
    EXPECT_EQ(import.summary->items.size(), 2u);         // every item reaches the top
    for (auto& h : import.top) {
        EXPECT_EQ(h->toolbarOptions, 0u) << h->name;
        EXPECT_NE(h->columns.back(), "IDS_Included") << h->name;
    }
    Consoles exp;
    // Built from the same settings tree as the import view, which is still alive: both views have
    // their own items over shared settings.
    exp.Build(s, 1);
    EXPECT_EQ(Names(exp.top), "SecurityPolicy(PasswordPolicy) RoamingID");
    // Without a summary the category is a root, so items handed up stop here.
    EXPECT_EQ(exp.top[0]->parent, nullptr);
    EXPECT_EQ(exp.top[0]->toolbarOptions, 0x10u);
    EXPECT_EQ(exp.top[1]->columns,
              (std::vector<std::string>{"IDS_Description", "IDS_ServerURL", "IDS_Included"}));
    EXPECT_EQ(exp.top[1]->toolbarOptions, 0x08u);
    // Include, exclude and the install action are the setting's state.
    SecuritySettingsItem* policy = exp.top[0]->items[0];
    EXPECT_EQ(U8(ItemColumnText(*policy, "IDS_InstallAction")), settings::StringText("IDS_InstallActionAdd"));
    // The policy came in with action 1, shown as "add". Each change is read back through the
    // column text, so the test covers the way from the item into the setting and out again: 4
    // shows as "delete", 3 as "none".
    policy->setInstallAction(4);
    EXPECT_EQ(U8(ItemColumnText(*policy, "IDS_InstallAction")), settings::StringText("IDS_InstallActionDelete"));
    policy->setInstallAction(3);
    EXPECT_EQ(U8(ItemColumnText(*policy, "IDS_InstallAction")), settings::StringText("IDS_NONE"));
    policy->exclude();
    EXPECT_EQ(U8(ItemColumnText(*policy, "IDS_Included")), settings::StringText("IDS_Excluded"));
    // Including is offered again once the item has been excluded.
    EXPECT_TRUE(policy->canInclude());
}

// Each kind of setting is shown by the item class that stands for it; only the default
// servers' items carry the favourite's icon beside their name.
TEST_F(SettingsSummary, EachKindOfSettingHasItsItemClass) {
    // Cuts out what stands between the root tags, so that several documents can be joined under
    // one root. 18 is the length of the opening tag, which therefore has to stand in the fixture
    // without attributes; the closing tag is searched from the end.
    auto body = [](const std::string& f) {
        const size_t a = f.find("<SecuritySettings>") + 18, b = f.rfind("</SecuritySettings>");
        return f.substr(a, b - a);
    };
    std::string xml;
    for (const char* f : {"creation.xml", "validation.xml", "servers.xml", "digitalids.xml",
                          "roaming.xml", "trusted.export.xml", "policies.export.xml"})
        xml += body(Fixture(f));
    // The inline part adds the two update categories and a digital ID file to what the fixtures
    // bring, so that each type in the table below has a setting behind it.
    ISecuritySettings& s =
        Merged(File(xml + "<OrvaneAutoUpdate><CheckingTime>86400</CheckingTime>"
                          "</OrvaneAutoUpdate><CustomAutoUpdate><CheckingTime>"
                          "86400</CheckingTime></CustomAutoUpdate><DigitalIDs><DigitalIDFiles>"
                          "<ID><ImportAction>1</ImportAction><Data>AQID</Data>"
                          "<Name>a.p12</Name></ID></DigitalIDFiles></DigitalIDs>"));
    // Type number of a setting against the class of its item. The whole map is compared at the
    // end, so a kind that gets no item fails the test as surely as one with the wrong class or one
    // not listed.
    const std::map<uint32_t, std::string> classes = {
        {43, "OrvaneSettingsDownloadListItem"},
        {44, "CustomSettingsDownloadListItem"},
        {70, "TrustedIDListItem"},
        {49, "SignatureCreationGeneralSettingsListItem"},
        {54, "SignatureValidationGeneralSettingsListItem"},
        {56, "SignatureValidationProvidersSettingsListItem"},
        {55, "SignatureValidationOCSPSettingsListItem"},
        {53, "SignatureValidationCRLSettingsListItem"},
        {51, "SignatureValidationChainBuildingSettingsListItem"},
        {48, "DigitalIDsGeneralListItem"},
        {47, "DigitalIDFileListItem"},
        {46, "AttributeCertificateListItem"},
        {57, "RoamingIDGeneralListItem"},
        {58, "RoamingIDAccountListItem"},
        {61, "SecurityPolicyPasswordListItem"},
        {64, "SecurityPolicyCertificateListItem"},
        {67, "TimestampServerListItem"},
        {65, "DefaultTimestampServerListItem"},
        {69, "KvtListItem"},
        {66, "DefaultKvtListItem"},
    };
    Consoles c;
    c.Build(s, 1);
    // Several settings of one type write to the same entry, so the number of servers or policies
    // in the fixtures does not matter; the last one's class stays.
    std::map<uint32_t, std::string> shown;
    for (auto& item : c.items) {
        int status = 0;
        // typeid on the dereferenced pointer gives the item's real class, not the base. The
        // demangled name is allocated with malloc and has to be freed, so it is copied first; on
        // failure the pointer is null, which is why the status is checked before the copy.
        char* name = abi::__cxa_demangle(typeid(*item).name(), nullptr, nullptr, &status);
        ASSERT_EQ(status, 0);
        std::string plain(name);
        std::free(name);
        const uint32_t id = item->setting->typeId();
        // Keeps what follows the last colon, which drops the namespaces. A name without a colon
        // stays whole, since npos + 1 is 0.
        shown[id] = plain.substr(plain.rfind(':') + 1);
        // 65 and 66 are the two default servers in the table above; any other type must answer
        // with an empty icon name. The type number decides, not the position in the list.
        EXPECT_EQ(item->columnIcon("IDS_SettingsName"),
                  id == 65 || id == 66 ? "C_Favorite_Sm_N.png" : "")
            << shown[id];
        EXPECT_EQ(item->columnIcon("IDS_ServerURL"), "") << shown[id];
    }
    EXPECT_EQ(shown, classes);
}

// Every item's document of the fixtures' categories passes the checker; the tables and the
// heads come back as it reads them.
TEST_F(SettingsSummary, EveryDocumentParsesWithItsTagsClosedInOrder) {
    // One file of all three: the bodies of the three documents under one root.
    auto body = [](const std::string& f) {
        // As in the test above, the offset is the length of the opening root tag.
        const size_t a = f.find("<SecuritySettings>") + 18, b = f.rfind("</SecuritySettings>");
        return f.substr(a, b - a);
    };
    // 86399 seconds are one short of a day and 172800 are exactly two, so the day counts below
    // tell whole division from rounding. The URL and the server name hold markup characters, which
    // must come out as text.
    ISecuritySettings& s = Merged(File(body(Fixture("creation.xml")) + body(Fixture("validation.xml")) +
                                       body(Fixture("servers.xml")) +
                                       "<OrvaneAutoUpdate><CheckingTime>86399</CheckingTime>"
                                       "</OrvaneAutoUpdate><CustomAutoUpdate><CheckingTime>172800"
                                       "</CheckingTime><URL>&lt;b&gt;&amp;\"</URL></CustomAutoUpdate>"
                                       "<KvtServers><Servers><Server><ImportAction>1</ImportAction>"
                                       "<Name>&lt;b&gt;&amp;\"</Name></Server></Servers></KvtServers>"));
    Consoles c;
    // Mode 0, because the summary items checked first exist just there.
    c.Build(s, 0);
    tarv::testing::TempDir dir;
    std::string files;
    // Counts on through both loops, so an item's document never overwrites one of the summary's.
    int n = 0;
    for (auto& item : c.summary->summaryItems) {
        const std::string path = dir / ("doc" + std::to_string(n++) + ".html");
        tarv::testing::WriteFile(path, U8(HtmlDocument(*item)));
        files += " " + path;
    }
    for (auto& item : c.items) {
        const std::string path = dir / ("doc" + std::to_string(n++) + ".html");
        tarv::testing::WriteFile(path, U8(HtmlDocument(*item)));
        files += " " + path;
    }
    // All documents go to the checker in one call, so its output covers the summary pages and the
    // item pages together.
    const std::string out = testtools::RunTool("/usr/bin/python3 " + Checker() + files, "");
    // The checker marks a problem with the word FAULT. An empty attribute list for a head is
    // expected as well: without a right-to-left interface the head carries no direction.
    EXPECT_EQ(out.find("FAULT"), std::string::npos) << out;
    EXPECT_NE(out.find("head: []"), std::string::npos);
    // A whole summary: the first document names every category.
    const std::string summary = U8(HtmlDocument(*c.summary->summaryItems[0]));
    for (auto& h : c.top) {
        // The summary is itself an entry of top but no category, so its own title is not looked
        // for.
        if (h.get() == c.summary) continue;
        EXPECT_NE(summary.find("<h1>" + settings::HtmlEscape(U8(h->getTitle())) + "</h1>"),
                  std::string::npos) << h->name;
    }
    // The day counts of "Check", and the escaping of names and values.
    const std::string days = settings::HtmlEscape(settings::StringText("IDS_AutoUpdateCheckEvery"));
    // top[0] is the summary, so top[1] holds the update settings, with the Orvane item before the
    // custom one, as Build adds them.
    const std::string orvane = U8(HtmlDocument(*c.top[1]->items[0]));
    const std::string custom = U8(HtmlDocument(*c.top[1]->items[1]));
    // 86399 / 86400 gives 0 whole days; the custom item's 172800 / 86400 gives 2.
    EXPECT_NE(orvane.find(days + "</td><td width=\"50%\"><b>0</b>"), std::string::npos) << orvane;
    EXPECT_NE(custom.find(days + "</td><td width=\"50%\"><b>2</b>"), std::string::npos) << custom;
    // In the text between tags the angle brackets and the ampersand are escaped and the quotation
    // mark stays as it is.
    EXPECT_NE(custom.find("<b>&lt;b&gt;&amp;\"</b>"), std::string::npos) << custom;
    // The column text must give the name unescaped, while the same item's document has a heading
    // for it. One item that meets both is enough; the others have other names.
    bool named = false;
    for (auto& item : c.items)
        named = named || (U8(HtmlDocument(*item)).find("<h2>") != std::string::npos &&
                          U8(item->columnText("IDS_SettingsName")) == "<b>&\"");
    EXPECT_TRUE(named);
}

// The lines of the checker that a browser's reading keeps: headings and tables.
std::vector<std::string> Shown(const std::string& checked) {
    // Picks the lines that start with "headings:" or "table:" and keeps their order. The rest of
    // the report, such as the line on the head, takes no part in the comparison with the browser.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < checked.size()) {
        size_t end = checked.find('\n', at);
        // The last line may lack its newline; it is then read to the end of the text, and the step
        // past it ends the loop.
        if (end == std::string::npos) end = checked.size();
        const std::string line = checked.substr(at, end - at);
        if (line.rfind("headings:", 0) == 0 || line.rfind("table:", 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// A browser shows the labels and values of three documents (a trusted identity, signature
// creation, a certificate policy) as written: headless chromium's DOM holds the same headings
// and cells.  A picture of each stays beside the test binary for review (not compared).
TEST_F(SettingsSummary, ABrowserShowsTheLabelsAndValuesOfThreeDocuments) {
    // A missing browser fails the test instead of skipping it, so the check cannot drop out
    // unnoticed.
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/chromium")) << "Debian's chromium is not installed";
    // The bundle's string table, so that the labels have their texts.
    struct BundleTexts {
        BundleTexts() {
            // Both are static because the bundle object keeps the pointer from c_str(), and the
            // global points to the object: neither may go while something can still read them. The
            // resource state is reset after the global changes, here and in the destructor, so
            // that texts looked up under the other setting are not reused.
            static std::string bundle = (std::filesystem::path(__FILE__).parent_path() / "../../../../bundle").string();
            static TarvCFObject ref{kTarvCFMagic, 1, bundle.c_str(), nullptr};
            gPluginBundle = &ref;
            ResetResourceState();
            tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle);
        }
        ~BundleTexts() {
            gPluginBundle = nullptr;
            ResetResourceState();
        }
    } texts;
    // Stops early if the string table was not found. With empty labels on both sides the
    // comparison further down could still agree and prove nothing.
    ASSERT_FALSE(settings::StringText("IDS_Description").empty());
    auto body = [](const std::string& f) {
        const size_t a = f.find("<SecuritySettings>") + 18, b = f.rfind("</SecuritySettings>");
        return f.substr(a, b - a);
    };
    ISecuritySettings& s = Merged(File(body(Fixture("trusted.export.xml")) + body(Fixture("creation.xml")) +
                                       body(Fixture("policies.export.xml"))));
    Consoles c;
    c.Build(s, 0);
    // Looks through the top handlers and their direct children, since CertificatePolicy is a child
    // of SecurityPolicy. Handlers without items are passed over, and null means that no item was
    // found. Captures the local tree by reference, so it must not outlive it.
    auto first = [&](const char* name) -> SecuritySettingsItem* {
        for (auto& h : c.top) {
            if (h->name == name && !h->items.empty()) return h->items[0];
            for (auto& child : h->children)
                if (child->name == name && !child->items.empty()) return child->items[0];
        }
        return nullptr;
    };
    tarv::testing::TempDir dir;
    // The pictures go below the working directory and stay after the run, while the documents and
    // the browser's profile sit in the temporary folder.
    const std::filesystem::path review = std::filesystem::current_path() / "settings-summary-pictures";
    std::filesystem::create_directories(review);
    for (const char* name : {"TrustSettings", "SigningPreference", "CertificatePolicy"}) {
        SCOPED_TRACE(name);
        SecuritySettingsItem* item = first(name);
        // Checked before the item is used below; the message shows the tree that was built
        // instead.
        ASSERT_NE(item, nullptr) << Names(c.top);
        const std::string written = dir / (std::string(name) + ".html");
        const std::string dumped = dir / (std::string(name) + ".dom.html");
        tarv::testing::WriteFile(written, U8(HtmlDocument(*item)));
        // Its own home too: the browser keeps caches and crash reports there, not in the user's.
        const std::string browser = "HOME=" + dir.Path().string() + " timeout 120 /usr/bin/chromium"
                                    " --headless --no-sandbox --disable-gpu --user-data-dir=" +
                                    dir / "chromium" + " ";
        // The dump is the document as the browser holds it after parsing, so tags it had to close
        // or move show up as a difference. The time limit ends a browser that hangs; its file is
        // then short and the comparison fails.
        testtools::RunTool(browser + "--dump-dom file://" + written + " > " + dumped + " 2>/dev/null", "");
        // A second run in the same browser profile, started after the first has ended.
        testtools::RunTool(browser + "--window-size=800,1000 --screenshot=" +
                               (review / (std::string(name) + ".png")).string() + " file://" + written +
                               " > /dev/null 2>&1",
                           "");
        // Both versions go through the same checker, so differences in how the markup is written
        // do not count, just headings and cells.
        const std::vector<std::string> ours =
            Shown(testtools::RunTool("/usr/bin/python3 " + Checker() + " " + written, ""));
        const std::vector<std::string> theirs =
            Shown(testtools::RunTool("/usr/bin/python3 " + Checker() + " " + dumped, ""));
        // Two empty lists would be equal too, so the written document must have yielded something
        // before the comparison has any weight.
        ASSERT_GE(ours.size(), 2u); // the headings and at least one table
        EXPECT_EQ(theirs, ours);
        // The checker puts a bar between the cells of a row; at least one table must have such a
        // row, or the document held no label with a value.
        bool cells = false;
        for (const std::string& line : ours)
            cells = cells || (line.rfind("table:", 0) == 0 && line.find('|') != std::string::npos);
        EXPECT_TRUE(cells) << "no label and value in the document";
        // Every row the browser shows has its label: no row begins with an empty cell.
        const std::string dom = tarv::testing::ReadFile(dumped);
        // A label whose text is missing leaves an empty first cell, which the comparison would
        // accept because both sides have it.
        EXPECT_FALSE(std::regex_search(dom, std::regex("<tr[^>]*><td[^>]*></td>"))) << dom;
    }
    // The values the fixtures carry are among what the browser shows.
    const std::string trusted = tarv::testing::ReadFile(dir / "TrustSettings.dom.html");
    EXPECT_NE(trusted.find("Qvkline Test Root"), std::string::npos) << trusted;
    const std::string creation = tarv::testing::ReadFile(dir / "SigningPreference.dom.html");
    // The dump is markup again, so the browser has escaped the characters anew: the reason
    // "Reviewed & <ok>" is looked for in its escaped form.
    EXPECT_NE(creation.find("Reviewed &amp; &lt;ok&gt;"), std::string::npos) << creation;
    const std::string policy = tarv::testing::ReadFile(dir / "CertificatePolicy.dom.html");
    EXPECT_NE(policy.find("Certs"), std::string::npos) << policy;
}

// One item is rendered before and after its setting changes. It reads the setting on each call, so
// no new item is needed once the two values are there.
TEST_F(SettingsSummary, ShadedRowsEmptyTablesAndTheRightToLeftHead) {
    BasicContainerSetting<ISignatureValidationCRL> crl;
    std::unique_ptr<SecuritySettingsItem> item(CreateSettingsItem(&crl));
    const std::string empty = item->renderHTML();
    EXPECT_NE(empty.find("<table width=\"100%\"></table>"), std::string::npos) << empty;
    crl.getAllowOnlineCheck()->setValue(1);
    // Zero is a value, not an absence: the setting counts as set and gives the second, unshaded
    // row.
    crl.getRequireAKI()->setValue(0);
    tarv::testing::TempDir dir;
    tarv::testing::WriteFile(dir / "crl.html", U8(HtmlDocument(*item)));
    // The interface direction is remembered after the first question, so each change needs the
    // forgetting call behind it. The direction is put back before the results are checked, and
    // tests that follow see left-to-right again.
    ui::SetRightToLeft(true);
    ForgetRightToLeftUI();
    tarv::testing::WriteFile(dir / "rtl.html", U8(HtmlDocument(*item)));
    ui::SetRightToLeft(false);
    ForgetRightToLeftUI();
    const std::string out = testtools::RunTool(
        "/usr/bin/python3 " + Checker() + " " + dir / "crl.html" + " " + dir / "rtl.html", "");
    EXPECT_EQ(out.find("FAULT"), std::string::npos) << out;
    EXPECT_NE(out.find("table: s- "), std::string::npos) << out; // first row shaded, second not
    EXPECT_NE(out.find("head: [('dir', 'RTL')]"), std::string::npos) << out;
}

} // namespace
