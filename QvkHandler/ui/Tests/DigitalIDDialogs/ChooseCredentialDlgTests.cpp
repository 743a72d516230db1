// The digital-ID chooser under the scripted user, over IDs from `openssl pkcs12 -export
// -legacy` (one of them expired, made with `openssl ca`) in a collection that records what the
// dialog asks of it: the warning, the row images and selection, the options, and what OK, a
// double click and Cancel hand back and record.
#include "PromptTestSupport.h"

#include "QvkHandler/ChooseCredentialDlg.h"
#include "QvkHandler/Engine.h"
#include "QvkHandler/EngineGlobal.h"

#include "CredListView.h"
#include "QvkHandler/DigitalIDCollections.h"
#include "HandlerRecords.h"
#include "Jq_PrefsImpl.h"

#include <QvkHandler/CredConstraints.h>

#include <map>

using namespace prompttest;
using ui::ItemRef;

namespace {

const char* const kTitle = "Select a Digital ID";
// The use number also appears in the recorded calls, so "last used 1 Alice Valid" stands for a run
// with kEncrypt and "default 0 Carol Valid" for one with kSign.
constexpr int32_t kSign = 0, kEncrypt = 1;

// The display name is what the tests know an ID by: it is the key of byName and of lastUsed and
// the tail of each recorded call. IDs used together therefore need different display names.
std::string Name(const HxPKI::Credential& id) {
    HxUtil::STLBasicString s = HxUtil::ToString(id.GetDisplayName());
    return std::string(s.data(), s.size());
}

// The IDs on offer, and what the dialog did with them.
class RecordingIDs : public QvkHandler::HxPKIDigitalIDs {
public:
    std::vector<HxPKI::Credential> Credentials() override { return ids; }
    void Include(const HxPKI::Credential& id) override { ids.push_back(id); }
    // With no default ever reported, a row that is preselected in these tests owes nothing to a
    // default ID.
    std::optional<HxPKI::Credential> GetDefault(int32_t) override { return std::nullopt; }
    // The call is only written down. GetDefault goes on answering nothing, so a test sees what the
    // dialog asked for without the collection changing under it.
    void SetDefault(const HxPKI::Credential& id, int32_t use) override {
        calls.push_back("default " + std::to_string(use) + " " + Name(id));
    }
    void ClearDefault(int32_t) override {}
    // The answer comes from lastUsed alone, which the test fills in beforehand. SetLastUsed does
    // not add to it, so what OK records cannot alter the images of a later run.
    bool IsLastUsed(const HxPKI::Credential& id, int32_t use) override {
        return lastUsed.count({Name(id), use}) > 0;
    }
    void SetLastUsed(const HxPKI::Credential& id, int32_t use) override {
        calls.push_back("last used " + std::to_string(use) + " " + Name(id));
    }
    void NotifyLastUsed(int32_t) override {}
    // Returning false tells the dialog that no ID was added, and the list of IDs stays as it was.
    bool AddDigitalID(const ICredConstraints&) override {
        calls.push_back("add");
        return false;
    }
    // The list is replaced only by a forced refresh, and only if the test has set afterReload. An
    // unforced refresh leaves the IDs on offer untouched.
    void Refresh(bool force) override {
        if (force && afterReload) ids = *afterReload;
    }

    std::vector<HxPKI::Credential> ids;
    // Being optional, it keeps "a reload changes nothing" (unset) apart from "a reload finds no
    // IDs" (set to an empty vector).
    std::optional<std::vector<HxPKI::Credential>> afterReload;
    std::set<std::pair<std::string, int32_t>> lastUsed;
    // Entries stand in the order of the calls, and the tests compare the whole vector, so an
    // extra, missing or swapped call fails them.
    std::vector<std::string> calls;
};

// The images of the rows' first cells: row text -> image number ("" for none).
std::map<std::string, std::string> RowImages(const std::string& svg) {
    // Keyed by row text: two rows with the same text would leave a single entry, that of the later
    // row.
    std::map<std::string, std::string> out;
    for (size_t at = svg.find("class=\"row\""); at != std::string::npos;
         at = svg.find("class=\"row\"", at + 1)) {
        // A row's text runs up to the start of the next row. For the last row the search gives
        // npos, which min cuts down to the length of the SVG, so substr below gets a valid end.
        const size_t end = svg.find("</g></g>", at) != std::string::npos
                               ? std::min(svg.find("class=\"row\"", at + 1), svg.size())
                               : svg.size();
        const std::string row = svg.substr(at, end - at);
        const size_t image = row.find("data-image=\"");
        const size_t text = row.find("<text");
        const size_t from = row.find('>', text) + 1;
        const std::string name = row.substr(from, row.find("</text>", from) - from);
        // The marker data-image=" is 12 characters long, so the number starts at image + 12.
        // Exactly three characters are taken: data-image="103" gives "103", and an image number of
        // another length would be read wrongly.
        out[name] = image == std::string::npos ? "" : row.substr(image + 12, 3);
    }
    return out;
}
std::vector<std::string> SelectedRows(const std::string& svg) {
    std::vector<std::string> out;
    // The closing quote and bracket are part of the search text, so a mark is found only where
    // data-selected is the last attribute of its tag.
    for (size_t at = svg.find("data-selected=\"1\">"); at != std::string::npos;
         at = svg.find("data-selected=\"1\">", at + 1)) {
        // A mark belongs to a row only if class="row" starts at most 40 characters before it. If
        // no row comes before the mark, rfind gives npos and adding 40 wraps round to 39, so a
        // mark beyond that offset is skipped as well.
        if (svg.rfind("class=\"row\"", at) + 40 < at) continue; // a tab's mark
        const size_t text = svg.find("<text", at);
        const size_t from = svg.find('>', text) + 1;
        out.push_back(svg.substr(from, svg.find("</text>", from) - from));
    }
    return out;
}
// The distances between the rows' first texts.
std::vector<int> RowSteps(const std::string& svg) {
    std::vector<int> ys, steps;
    for (size_t at = svg.find("class=\"row\""); at != std::string::npos;
         at = svg.find("class=\"row\"", at + 1)) {
        // The space in front of y keeps attributes that merely end in y, such as dy, from
        // matching. The search text is 4 characters long, hence y + 4 below, and stoi stops at the
        // first character that is not part of the number.
        const size_t y = svg.find(" y=\"", svg.find("<text", at));
        ys.push_back(std::stoi(svg.substr(y + 4)));
    }
    // Starting at 1 gives one step fewer than there are rows: three rows at 10, 27 and 44 would
    // give {17, 17}, and one row or none gives an empty vector.
    for (size_t i = 1; i < ys.size(); ++i)
        steps.push_back(ys[i] - ys[i - 1]);
    return steps;
}

// Each test starts with three real credentials loaded through the engine: Alice and Carol valid,
// Bob expired. A test picks some of them by name with IDs(), puts them into a RecordingIDs and
// passes that to Run(), which plays the script against the dialog. The dialog thus works on the
// recording collection and not on the engine's own.
class Chooser : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        ResetHandlerRecords();
        ASSERT_EQ(MakeP12("alice", "/CN=Alice Valid", "Alice Valid", "pw-alice"), "");
        ASSERT_EQ(MakeP12("carol", "/CN=Carol Valid", "Carol Valid", "pw-carol"), "");
        // The ca command needs its database and serial file to exist, so they are created first.
        // Bob's certificate is self-signed with an end date in the past, which is what makes it
        // expired. The commands are joined with &&, so a failure at any step stops the rest and
        // shows in the status checked below.
        tarv::testing::RunResult made = tarv::testing::Shell(
            "cd '" + Path("") + "' && mkdir -p ca && : > ca/index.txt && echo 1000 > ca/serial && "
            "printf '[ca]\\ndefault_ca=d\\n[d]\\ndir=ca\\ndatabase=ca/index.txt\\n"
            "new_certs_dir=ca\\nserial=ca/serial\\ndefault_md=sha256\\npolicy=p\\n"
            "[p]\\ncommonName=supplied\\n' > ca.cnf && "
            "openssl req -new -newkey rsa:2048 -nodes -keyout bob.key -subj '/CN=Bob Expired' "
            "-out bob.csr 2>&1 && openssl ca -batch -config ca.cnf -selfsign -keyfile bob.key "
            "-in bob.csr -startdate 20200101000000Z -enddate 20210101000000Z -out bob.pem 2>&1 "
            "&& openssl pkcs12 -export -legacy -inkey bob.key -in bob.pem -name 'Bob Expired' "
            "-passout pass:pw-bob -out bob.p12 2>&1");
        ASSERT_EQ(made.status, 0) << made.out;
        engine = std::make_unique<CQvkHandlerEngineImpl>(1);
        // Each password is "pw-" plus the file's name, matching what the files were made with
        // above; a change on one side must be made on the other.
        for (const char* who : {"alice", "bob", "carol"})
            ASSERT_TRUE(QvkHandler::AddDigitalIDFile(
                Path(std::string(who) + ".p12"), osutil::SecretBytes("pw-" + std::string(who))));
        // emplace ignores a name that is already there, so the size check fails both when an ID
        // did not load and when two share a display name.
        for (const HxPKI::Credential& id : engine->DigitalIDs())
            byName.emplace(Name(id), id);
        ASSERT_EQ(byName.size(), 3u);
    }
    // The steps run from the holders to what they draw on: first the test's credentials, then the
    // engine, then the providers and the remembered files. The base class comes last, as it came
    // first in SetUp.
    void TearDown() override {
        byName.clear();
        engine.reset();
        QvkHandler::ShutdownProviders();
        QvkHandler::ForgetDigitalIDFiles();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    // The order of the names is kept and matters, since the dialog can preselect the collection's
    // first ID. A name that was not loaded makes at() throw.
    std::vector<HxPKI::Credential> IDs(std::initializer_list<const char*> names) {
        std::vector<HxPKI::Credential> out;
        for (const char* n : names)
            out.push_back(byName.at(n));
        return out;
    }
    // The script has to be set before the dialog runs, because it supplies the user's actions. The
    // result holds the names in the order the dialog handed the IDs back, and is empty when
    // nothing was chosen.
    std::vector<std::string> Run(RecordingIDs& ids, const ICredConstraints& filter,
                                 const ui::Script& script, int32_t use = kSign) {
        ui::SetScript(script);
        CUIContext context;
        std::vector<HxPKI::Credential> chosen;
        RunRtkChooseCredentialDialog(ids, use, filter, "Choose the ID to sign with.", "",
                                     context, chosen);
        std::vector<std::string> names;
        for (const HxPKI::Credential& id : chosen)
            names.push_back(Name(id));
        return names;
    }

    std::unique_ptr<CQvkHandlerEngineImpl> engine;
    std::map<std::string, HxPKI::Credential> byName;
};

TEST_F(Chooser, NoIDPassingTheFilterWarnsAndDisablesOkAndTheOptions) {
    RecordingIDs ids;
    ids.ids = IDs({"Alice Valid", "Carol Valid"});
    const CCredConstraints all;
    // Negating the constraint that accepts everything gives one that accepts nothing. The
    // collection still holds two IDs, so the empty list seen below is the work of the filter.
    const CCredConstraints none(CCredConstraintsImpl::kNot, all);
    EXPECT_TRUE(Run(ids, none, ui::Script().Dialog(kTitle).Snapshot().Press(ItemRef::Cancel()))
                    .empty());
    EXPECT_EQ(Failures(), "");
    const std::string& svg = ui::Snapshots().at(0).svg;
    EXPECT_EQ(ShownText(svg, "warn"), BundleString("IDS_LOGIN_NO_ID_FOR_CRYPT_WARNING"));
    EXPECT_TRUE(Shown(svg, "icon"));
    EXPECT_NE(svg.find("A_Alert2_Sm_N.png"), std::string::npos);
    EXPECT_TRUE(RowImages(svg).empty());
    EXPECT_TRUE(Disabled(svg, "1"));
    for (const char* option : {"rad0", "rad1", "rad2"})
        EXPECT_TRUE(Disabled(svg, option)) << option;
    EXPECT_EQ(ShownText(svg, "reas"), "Choose the ID to sign with.");
    EXPECT_TRUE(ids.calls.empty());
}

TEST_F(Chooser, AnExpiredIDIsListedWithItsImageNotPreselectedAndCannotBeChosen) {
    RecordingIDs ids;
    ids.ids = IDs({"Bob Expired"});
    const CCredConstraints all;
    const auto chosen = Run(ids, all,
                            ui::Script()
                                .Dialog(kTitle)
                                .Snapshot()
                                .Select(ItemRef::Code("cred"), "Bob Expired")
                                .Snapshot()
                                .Press(ItemRef::Cancel()));
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(Failures(), "");
    const std::string& opened = ui::Snapshots().at(0).svg;
    // The expired ID is still a row, with image 103, although it is neither preselected nor
    // allowed as a choice.
    EXPECT_EQ(RowImages(opened), (std::map<std::string, std::string>{{"Bob Expired", "103"}}));
    EXPECT_EQ(ShownText(opened, "warn"), BundleString("IDS_CredExpired"));
    EXPECT_TRUE(SelectedRows(opened).empty());
    const std::string& picked = ui::Snapshots().at(1).svg;
    EXPECT_EQ(SelectedRows(picked), std::vector<std::string>{"Bob Expired"});
    EXPECT_TRUE(Disabled(picked, "1")) << "an expired ID cannot be chosen";
    // The options follow the number of selected rows and OK follows the validity of the ID: one
    // expired row enables the options while OK stays disabled.
    EXPECT_FALSE(Disabled(picked, "rad0"));
}

TEST_F(Chooser, AReloadLeavingOneValidIDSelectsItAndOkRecordsItAsLastUsed) {
    RecordingIDs ids;
    // The collection starts empty and gets Alice only through the forced refresh behind "refr".
    // The first snapshot therefore shows the warning and the second the reloaded list.
    ids.afterReload = IDs({"Alice Valid"});
    const CCredConstraints all;
    const auto chosen = Run(ids, all,
                            ui::Script()
                                .Dialog(kTitle)
                                .Snapshot()
                                .Press(ItemRef::Code("refr"))
                                .Snapshot()
                                .Press(ItemRef::Default()),
                            kEncrypt);
    EXPECT_EQ(chosen, std::vector<std::string>{"Alice Valid"});
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(ShownText(ui::Snapshots().at(0).svg, "warn"),
              BundleString("IDS_LOGIN_NO_ID_FOR_CRYPT_WARNING"));
    const std::string& reloaded = ui::Snapshots().at(1).svg;
    EXPECT_EQ(SelectedRows(reloaded), std::vector<std::string>{"Alice Valid"});
    EXPECT_FALSE(Shown(reloaded, "warn"));
    EXPECT_FALSE(Shown(reloaded, "icon"));
    EXPECT_FALSE(Disabled(reloaded, "1"));
    for (const char* option : {"rad0", "rad1", "rad2"})
        EXPECT_FALSE(Disabled(reloaded, option)) << option;
    // No option was ticked, so recording the ID as last used is what OK does by default. The 1 is
    // the kEncrypt passed to Run, and no "default" call comes with it.
    EXPECT_EQ(ids.calls, std::vector<std::string>{"last used 1 Alice Valid"});
}

TEST_F(Chooser, TwoRowsDisableTheOptionsAndBothAreReturnedWithNothingRecorded) {
    RecordingIDs ids;
    ids.ids = IDs({"Alice Valid", "Bob Expired", "Carol Valid"});
    const CCredConstraints all;
    const auto chosen = Run(ids, all,
                            ui::Script()
                                .Dialog(kTitle)
                                .Select(ItemRef::Code("cred"), "Carol Valid")
                                .AlsoSelect(ItemRef::Code("cred"), "Alice Valid")
                                .Snapshot()
                                .Press(ItemRef::Default()));
    // The IDs come back in the order in which they were selected, Carol before Alice, and not in
    // the collection's order.
    EXPECT_EQ(chosen, (std::vector<std::string>{"Carol Valid", "Alice Valid"}));
    EXPECT_EQ(Failures(), "");
    const std::string& svg = ui::Snapshots().at(0).svg;
    for (const char* option : {"rad0", "rad1", "rad2"})
        EXPECT_TRUE(Disabled(svg, option)) << option;
    EXPECT_FALSE(Disabled(svg, "1"));
    // Last used and default each concern a single ID, so a choice of two records neither, even
    // though OK was accepted.
    EXPECT_TRUE(ids.calls.empty());
}

TEST_F(Chooser, TheOptionsDoubleClickAndCancel) {
    struct Case {
        const char* what;
        ui::Script script;
        std::vector<std::string> chosen, calls;
    } cases[] = {
        {"rad2: default and last used of the use",
         ui::Script()
             .Dialog(kTitle)
             .Select(ItemRef::Code("cred"), "Carol Valid")
             .Tick(ItemRef::Code("rad2"))
             .Press(ItemRef::Default()),
         {"Carol Valid"},
         {"default 0 Carol Valid", "last used 0 Carol Valid"}},
        {"rad1: last used",
         ui::Script()
             .Dialog(kTitle)
             .Select(ItemRef::Code("cred"), "Carol Valid")
             .Tick(ItemRef::Code("rad1"))
             .Press(ItemRef::Default()),
         {"Carol Valid"},
         {"last used 0 Carol Valid"}},
        {"a double click chooses the row",
         ui::Script().Dialog(kTitle).DoubleClick(ItemRef::Code("cred"), "Carol Valid"),
         {"Carol Valid"},
         {"last used 0 Carol Valid"}},
        {"a double click on an expired row does nothing",
         ui::Script()
             .Dialog(kTitle)
             .DoubleClick(ItemRef::Code("cred"), "Bob Expired")
             .Press(ItemRef::Cancel()),
         {},
         {}},
        {"cancel after selecting",
         ui::Script()
             .Dialog(kTitle)
             .Select(ItemRef::Code("cred"), "Carol Valid")
             .Tick(ItemRef::Code("rad2"))
             .Press(ItemRef::Cancel()),
         {},
         {}},
    };
    const CCredConstraints all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new collection for each case starts with empty calls, so one case's records cannot
        // leak into the next.
        RecordingIDs ids;
        ids.ids = IDs({"Alice Valid", "Bob Expired", "Carol Valid"});
        // Comparing the count before and after the run keeps a failure in an earlier case from
        // being blamed on this one as well.
        const size_t failures = ui::Failures().size();
        EXPECT_EQ(Run(ids, all, c.script), c.chosen);
        EXPECT_EQ(ui::Failures().size(), failures) << Failures();
        EXPECT_EQ(ids.calls, c.calls);
    }
}

TEST_F(Chooser, RowImagesFollowTheLastUsedIDsAndRowsAreAtLeast17High) {
    RecordingIDs ids;
    ids.ids = IDs({"Alice Valid", "Bob Expired", "Carol Valid"});
    // These sets cover the cases: Alice is last used for both purposes (102), Carol for encrypting
    // only (101), and Bob for signing but expired, where expiry wins (103). The run further down
    // covers signing only (100).
    ids.lastUsed = {{"Alice Valid", kSign}, {"Alice Valid", kEncrypt}, {"Carol Valid", kEncrypt},
                    {"Bob Expired", kSign}};
    const CCredConstraints all;
    Run(ids, all, ui::Script().Dialog(kTitle).Snapshot().Press(ItemRef::Cancel()));
    const std::string& svg = ui::Snapshots().at(0).svg;
    EXPECT_EQ(RowImages(svg), (std::map<std::string, std::string>{{"Alice Valid", "102"},
                                                                  {"Bob Expired", "103"},
                                                                  {"Carol Valid", "101"}}));
    EXPECT_EQ(SelectedRows(svg), std::vector<std::string>{"Alice Valid"})
        << "the collection's first ID";
    EXPECT_EQ(RowSteps(svg), (std::vector<int>{17, 17}));
    EXPECT_EQ(Failures(), "");

    ids.ids = IDs({"Carol Valid"});
    ids.lastUsed = {{"Carol Valid", kSign}};
    // The earlier run left a snapshot too, so the result is read from the back of the list.
    Run(ids, all, ui::Script().Dialog(kTitle).Snapshot().Press(ItemRef::Cancel()));
    EXPECT_EQ(RowImages(ui::Snapshots().back().svg),
              (std::map<std::string, std::string>{{"Carol Valid", "100"}}));
}

TEST(ChooserColumns, ANarrowListLaysItsColumnsOutAsForSixty) {
    // From 21 up, the width less 21 is shared out as 25, 25, 30 and 20 percent: 421 leaves 400,
    // giving 100, 100, 120 and 80. Fractions are dropped: 540 leaves 519, and 129.75 becomes 129.
    // Exactly 21 leaves nothing to share. Below that, 60 is shared out instead, giving 15, 15, 18
    // and 12.
    const struct {
        int32_t width;
        std::vector<int32_t> columns;
    } cases[] = {{20, {15, 15, 18, 12}}, {0, {15, 15, 18, 12}}, {21, {0, 0, 0, 0}},
                 {421, {100, 100, 120, 80}}, {540, {129, 129, 155, 103}}};
    for (const auto& c : cases)
        EXPECT_EQ(CRtkCredMCLV::ColumnWidths(c.width), c.columns) << c.width;
}

} // namespace
