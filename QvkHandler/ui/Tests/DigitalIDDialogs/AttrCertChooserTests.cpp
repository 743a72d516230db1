// The attribute-certificate chooser under the scripted user, over attribute certificates that
// asn1crypto writes for digital IDs made by openssl: what the record and the directories give,
// duplicates and strangers left out with one warning, files added, refused when too large,
// double clicks toggling, the record renumbered on OK and left alone on Cancel.
#include "PromptTestSupport.h"

#include "QvkHandler/EngineGlobal.h"

#include "QvkHandler/AttrCertChooser.h"
#include "QvkHandler/CertViewer.h"

#include <HxUtil/MemBlob.h>

#include <fstream>
#include <map>

using namespace prompttest;
using ui::ItemRef;

namespace {

const char* const kTitle = "Attribute Certificates";
// The record keeps the used certificates under the first key and the listed but unused ones under
// the second.
const char* const kSelected = "SelectedAttributeCerts";
const char* const kOther = "OtherAttributeCerts";
// The rows' texts: the issuer, then the serial number in hexadecimal.
const char* const k101 = "PFX Test Attribute Authority, 65";
// The numbers follow from the serials given to Atz in SetUp: 101 is 6 * 16 + 5, shown as 65, and
// 102 and 103 become 66 and 67.
const char* const k102 = "PFX Test Attribute Authority, 66";
const char* const k103 = "PFX Test Attribute Authority, 67";

// Blob and Bytes pass the length along with the data, since encoded certificates may contain zero
// bytes.
HxUtil::CMemBlob Blob(const std::string& bytes) {
    return HxUtil::CMemBlob(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size()));
}

std::string Bytes(const HxUtil::CMemBlob& blob) {
    return std::string(reinterpret_cast<const char*>(blob.Data()), blob.Size());
}

// A sub-cabinet of the record as key -> bytes; {"(absent)"} when the record has none.
std::map<std::string, std::string> Listed(const CHxCab& record, const char* key) {
    // An absent sub-cabinet must differ from an empty one: the first gives {"(absent)"}, the
    // second an empty map. The tests use this to see that OK writes both sub-cabinets even when
    // nothing goes into them.
    if (!record.HasKey(key)) return {{"(absent)", ""}};
    CHxCab sub = record.GetCab(key);
    std::map<std::string, std::string> out;
    for (int32_t i = 0; i < 10; ++i)
        if (sub.HasKey(i)) out[std::to_string(i)] = Bytes(sub.GetBinary(i));
    // The loop sees only the keys 0 to 9, so the total is compared as well; a stray key of any
    // other name would make NumKeys() larger than the map.
    EXPECT_EQ(static_cast<size_t>(sub.NumKeys()), out.size()) << "keys beyond 0 to 9";
    return out;
}

// Writes the certificates under the keys 0, 1, 2 and so on, the form Listed reads back.
void Store(CHxCab& record, const char* key, const std::vector<std::string>& certs) {
    CHxCab sub;
    // Creates the cabinet even when there are no certificates, so that an empty list is stored as
    // an empty sub-cabinet and not left out.
    sub.EnsureCab();
    for (size_t i = 0; i < certs.size(); ++i)
        sub.PutBinary(static_cast<int32_t>(i), Blob(certs[i]));
    // Handover gives the cabinet up to the record, so sub is not used after this line.
    record.PutCab(key, sub.Handover());
}

class AttrCertDialog : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        // The two IDs come first, because Atz reads the .pem files they leave in the test's
        // directory.
        ASSERT_EQ(MakeP12("Holder", "/CN=Attr Holder", "Holder", "pw-attr"), "");
        ASSERT_EQ(MakeP12("Stranger", "/CN=Attr Stranger", "Stranger", "pw-attr"), "");
        const std::string pem = tarv::testing::ReadFile(Path("Holder.pem"));
        holder = std::make_unique<HxCrypt::CCert>(Blob(pem));
        a101 = Atz("Holder", "a101", 101);
        a102 = Atz("Holder", "a102", 102);
        a103 = Atz("Holder", "a103", 103);
        s201 = Atz("Stranger", "s201", 201);
        // One byte more than the limit of 65,536, the smallest file that must be refused.
        std::ofstream(Path("big.atz"), std::ios::binary) << std::string(65537, '\x30');
        // Stands in for the directory search. It reads the member directory each time it is
        // called, so a test sets what the directories return by changing that member before it
        // opens the dialog.
        SetAttrCertDirectorySearch([this](const HxCrypt::CCert&) {
            std::vector<HxUtil::CMemBlob> out;
            for (const std::string& der : directory)
                out.push_back(Blob(der));
            return out;
        });
        // The last test expects exactly one shown certificate, so nothing may remain from an
        // earlier test.
        ForgetShownCertificates();
    }
    void TearDown() override {
        // The installed search captured this fixture, so it must be gone before the fixture is.
        SetAttrCertDirectorySearch(nullptr);
        holder.reset(); // host memory, released before the host goes
        PromptTest::TearDown();
    }
    // One attribute certificate of the stem's ID, written to stem.atz; its bytes.
    std::string Atz(const std::string& who, const std::string& name, int serial) {
        // The serial also goes into the role's name, so 101 is written with "role101". The
        // script's error output is joined to its normal output, so that a failure's message shows
        // the reason.
        const std::string out = Path(name + ".atz");
        tarv::testing::RunResult made = tarv::testing::Shell(
            "/usr/bin/python3 '" QVKUI_TESTDATA "/make_atz.py' '" + Path(who + ".pem") + "' '" +
            out + "' " + std::to_string(serial) + " role" + std::to_string(serial) + " 2>&1");
        EXPECT_EQ(made.status, 0) << made.out;
        return tarv::testing::ReadFile(out);
    }
    // Runs the dialog once under the script for the holder's certificate. The result is true for
    // OK and false for Cancel.
    bool Choose(CHxCab& record, const ui::Script& script) {
        ui::SetScript(script);
        CUIContext context;
        return ChooseAttributeCerts(context, *holder, record);
    }
    // The picture the script took last.
    static const std::string& Last() { return ui::Snapshots().back().svg; }
    // How many rows of the picture show a text that begins with text.
    static size_t Rows(const std::string& svg, const char* text) {
        // The leading ">" ties the match to the start of an element's text, so "PFX" counts every
        // row that begins with it but not a mention further inside a text.
        const std::string cell = std::string(">") + text;
        size_t n = 0;
        for (size_t at = svg.find(cell); at != std::string::npos; at = svg.find(cell, at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<HxCrypt::CCert> holder;
    std::string a101, a102, a103, s201;
    std::vector<std::string> directory;
};

// What opening shows and what OK then stores, for records and directories of each kind.
TEST_F(AttrCertDialog, OpeningListsTheRecordAndTheDirectoriesOnceEach) {
    using Cab = std::map<std::string, std::string>;
    // The two flags tell a missing sub-cabinet from one stored empty, which the lists alone could
    // not express. The last two members are what the record must hold after OK.
    struct Case {
        const char* what;
        std::vector<std::string> selected, other, directory;
        bool storeSelected, storeOther;
        size_t warnings;
        Cab selectedAfter, otherAfter;
    };
    // What only a directory returns is stored as not used. A certificate the record already has
    // keeps its place: with a101 selected and a101 and a102 from the directory, OK stores a101 as
    // selected and a102 as other. Anything left out costs one warning in total, even when a
    // duplicate and a stranger's certificate occur together.
    const Case cases[] = {
        {"a record without sub-cabinets",
         {},
         {},
         {a101, a102},
         false,
         false,
         0,
         {},
         {{"0", a101}, {"1", a102}}},
        {"a stored certificate a directory also returns",
         {a101},
         {},
         {a101, a102},
         true,
         false,
         1,
         {{"0", a101}},
         {{"0", a102}}},
        {"a duplicate and a stranger's certificate: one warning",
         {a101},
         {s201},
         {a101, s201},
         true,
         true,
         1,
         {{"0", a101}},
         {}},
        {"bytes that are no attribute certificate",
         {std::string(40, '\x30')},
         {a103},
         {},
         true,
         true,
         1,
         {},
         {{"0", a103}}},
        {"empty sub-cabinets and no directory", {}, {}, {}, true, true, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHxCab record;
        record.EnsureCab();
        if (c.storeSelected) Store(record, kSelected, c.selected);
        if (c.storeOther) Store(record, kOther, c.other);
        directory = c.directory;
        ui::Script s;
        if (c.warnings) s.Alert(BundleString("IDS_SC_ChooseAttributeCerts_Warning")).Button(1);
        s.Dialog(kTitle).Snapshot().Press(ItemRef::Default());
        // The number of alerts is compared with the number before the dialog, so alerts of earlier
        // cases don't count.
        const size_t alerts = ui::Alerts().size();
        EXPECT_TRUE(Choose(record, s));
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(ui::Alerts().size(), alerts + c.warnings);
        const std::string& opened = Last();
        EXPECT_EQ(ShownText(opened, "note"), BundleString("IDS_SC_ChooseAttributeCerts_Note"));
        for (const char* id : {"use_", "view", "remv"})
            EXPECT_TRUE(Disabled(opened, id)) << id << ": nothing selected at first";
        // The picture must hold the mark exactly when at least one certificate is used; both
        // directions are checked.
        EXPECT_EQ(opened.find("A_Accept_Sm_N.png") != std::string::npos, !c.selectedAfter.empty())
            << "the used mark";
        // In these cases a101 is listed exactly when the directory is not empty, and it shows as
        // one row even if the record holds it too.
        EXPECT_EQ(Rows(opened, k101), c.directory.empty() ? 0u : 1u) << "one row";
        EXPECT_EQ(Listed(record, kSelected), c.selectedAfter);
        EXPECT_EQ(Listed(record, kOther), c.otherAfter);
    }
}

// Use, double click and Remove change the working list; OK numbers each sub-cabinet from "0"
// in list order, Cancel leaves the record as it came.
TEST_F(AttrCertDialog, TheButtonsAndDoubleClicksEditTheListAndOnlyOkStoresIt) {
    const ItemRef list = ItemRef::Code("list");
    const std::string use = BundleString("IDS_SC_ChooseAttributeCerts_Use");
    const std::string dontUse = BundleString("IDS_SC_ChooseAttributeCerts_DontUse");
    CHxCab record;
    Store(record, kSelected, {a101, a102});
    Store(record, kOther, {a103});
    struct Case {
        const char* what;
        // Adds a case's own steps between the opening of the dialog and the closing button.
        std::function<void(ui::Script&)> actions;
        bool ok;
        std::map<std::string, std::string> selected, other;
        std::vector<std::string> labels; // of 'use_' in the pictures taken with a selection
        size_t pictures;
    };
    const Case cases[] = {
        {"two rows selected: the buttons disabled",
         [&](ui::Script& s) { s.Select(list, k101).AlsoSelect(list, k102).Snapshot(); },
         true,
         {{"0", a101}, {"1", a102}},
         {{"0", a103}},
         {},
         1},
        {"use_ marks the first not used",
         [&](ui::Script& s) {
             // The rows keep their places when their use changes. Of 101, 102 and 103, the first
             // becomes unused, so OK stores 102 alone as selected, and 101 before 103 as other.
             s.Select(list, k101)
                 .Snapshot()
                 .Press(ItemRef::Code("use_"))
                 .Select(list, k101)
                 .Snapshot();
         },
         true,
         {{"0", a102}},
         {{"0", a101}, {"1", a103}},
         {dontUse, use},
         2},
        {"a double click uses, a second one does not",
         [&](ui::Script& s) {
             // The label names what a press would do next: with 103 used after the first double
             // click it offers not to use it, and after the second it offers use again. The two
             // changes cancel out, so the stored lists equal those at the start.
             s.DoubleClick(list, k103)
                 .Select(list, k103)
                 .Snapshot()
                 .Select(list, k101)
                 .DoubleClick(list, k103)
                 .Select(list, k103)
                 .Snapshot();
         },
         true,
         {{"0", a101}, {"1", a102}},
         {{"0", a103}},
         {dontUse, use},
         2},
        {"remove takes the row away",
         [&](ui::Script& s) { s.Select(list, k102).Press(ItemRef::Code("remv")).Snapshot(); },
         true,
         {{"0", a101}},
         {{"0", a103}},
         {},
         1},
        {"cancel after changes leaves the record",
         [&](ui::Script& s) {
             // One row is toggled and another removed before Cancel, so a chooser that wrote its
             // changes at once would be caught by either list.
             s.DoubleClick(list, k101).Select(list, k102).Press(ItemRef::Code("remv"));
         },
         false,
         {{"0", a101}, {"1", a102}},
         {{"0", a103}},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects to start from the same three certificates, so no case may work on
        // record itself.
        CHxCab copy(record.Cab());
        ui::Script s;
        s.Dialog(kTitle);
        c.actions(s);
        s.Press(c.ok ? ItemRef::Default() : ItemRef::Cancel());
        // Pictures from earlier cases stay in the list, so this case's pictures are found from
        // this index on.
        const size_t shots = ui::Snapshots().size();
        // Either label of 'use_' fits the button.
        ui::SetLayoutCheck(true);
        EXPECT_EQ(Choose(copy, s), c.ok);
        ui::SetLayoutCheck(false);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(Listed(copy, kSelected), c.selected);
        EXPECT_EQ(Listed(copy, kOther), c.other);
        // Stops here if a picture is missing, because the code below indexes the list.
        ASSERT_EQ(ui::Snapshots().size(), shots + c.pictures);
        for (size_t i = 0; i < c.labels.size(); ++i) {
            const std::string& svg = ui::Snapshots()[shots + i].svg;
            EXPECT_EQ(ShownText(svg, "use_"), c.labels[i]);
            EXPECT_FALSE(Disabled(svg, "view"));
        }
        // Picks out two cases: two rows selected, and a row removed, after which nothing is
        // selected. In both, the buttons must be disabled.
        if (c.pictures == 1 && c.labels.empty()) {
            const std::string& svg = ui::Snapshots()[shots].svg;
            for (const char* id : {"use_", "view", "remv"})
                EXPECT_TRUE(Disabled(svg, id)) << id;
            // Covers both cases with one formula: two selected certificates leave one row for 102,
            // and after its removal the single one left gives 2 - 1 - 1 = 0 rows.
            EXPECT_EQ(Rows(svg, k102), c.selected.size() - 1) << "removed";
            EXPECT_EQ(Rows(svg, k103), 1u);
        }
    }
}

// Files chosen through Find are added as used; a stranger's file gives one warning, a file over
// 65,536 bytes a report and nothing more.
TEST_F(AttrCertDialog, FindAddsChosenFilesAndRefusesLargeOnes) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        // Three states: null for no alert, an empty text for the error report, and otherwise the
        // name of the string the alert shows.
        const char* alert; // the alert shown, or none
        std::map<std::string, std::string> selected;
    };
    // In the second case three files are chosen but only one row results: the stranger's file and
    // the repeated a103 are left out under a single warning.
    const Case cases[] = {
        {"two files", {"a101.atz", "a102.atz"}, nullptr, {{"0", a101}, {"1", a102}}},
        {"a stranger's and a listed one",
         {"s201.atz", "a103.atz", "a103.atz"},
         "IDS_SC_ChooseAttributeCerts_Warning",
         {{"0", a103}}},
        {"a file over the limit: reported", {"big.atz"}, "", {}},
        {"cancelled", {}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHxCab record;
        // The list must start empty, so that what OK stores comes from the chosen files alone.
        directory.clear();
        ui::Script s;
        s.File(BundleString("IDS_SC_ChooseAttributeCerts_BrowserTitle"));
        for (const std::string& f : c.files)
            s.Choose(Path(f));
        if (c.files.empty()) s.CancelFile();
        if (c.alert) s.Alert(*c.alert ? BundleString(c.alert) : "error code: 25").Button(1);
        // The file chooser and the alert are scripted above, ahead of the dialog, though they open
        // only when "find" is pressed here.
        s.Dialog(kTitle).Press(ItemRef::Code("find")).Snapshot().Press(ItemRef::Default());
        const size_t alerts = ui::Alerts().size();
        EXPECT_TRUE(Choose(record, s));
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(ui::Alerts().size(), alerts + (c.alert ? 1 : 0));
        if (c.alert && !*c.alert) {
            EXPECT_EQ(Rows(Last(), "PFX"), 0u) << "nothing added";
        }
        EXPECT_EQ(Listed(record, kSelected), c.selected);
        // The record started without sub-cabinets, so an empty map, and not "(absent)", shows that
        // OK stored an empty one.
        EXPECT_EQ(Listed(record, kOther), (std::map<std::string, std::string>{}));
    }
}

TEST_F(AttrCertDialog, ViewShowsTheSelectedCertificate) {
    CHxCab record;
    Store(record, kOther, {a101});
    ui::Script s;
    s.Dialog(kTitle)
        .Select(ItemRef::Code("list"), k101)
        .Press(ItemRef::Code("view"))
        .Press(ItemRef::Cancel());
    // The viewer opens while the chooser is still up, yet its steps follow the chooser's Cancel in
    // the script; steps belong to the dialog they name.
    s.Dialog("Certificate Viewer").Press(ItemRef::Id(2));
    // The chooser is left through Cancel, so the result is false although the certificate was
    // viewed.
    EXPECT_FALSE(Choose(record, s));
    QvkHandler::ShutdownProviders(); // the viewer built the chains through them
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ShownCertificates().size(), 1u);
    EXPECT_NE(ShownCertificates()[0].find("PFX Test Attribute Authority"), std::string::npos);
}

} // namespace
