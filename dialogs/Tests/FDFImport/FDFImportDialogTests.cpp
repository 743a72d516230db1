// The FDF import dialog over a signed FDF whose signature a handler of the test validates: the
// validation runs once before the dialog shows, the signature's state picks the icon (the
// bundle's image, told apart by its bytes), the properties come again while the answer asks
// for another validation, and an FDF with a request shows the request cluster.  OK imports
// while the dialog is open and tells the outcome over it.  Then the import log dialog with its
// lines in order.
#include "DialogTestSupport.h"

#include "CFDF.h"
#include "CHxPathName.h"
#include "Errors.h"
#include "FDFImportDialog.h"
#include "HostAccess.h"
#include "IconImages.h"
#include "StringTable.h"


#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>
#include <openssl/sha.h>

#include <deque>
#include <regex>

namespace {

using namespace dlgtest;
using ui::ItemRef;
namespace T = TarvTelvor;

// What the test handler answers and saw.
struct Answers {
    int32_t state = 5;
    std::deque<int32_t> propertyAnswers; // one per interactive validation
    int calls = 0, interactive = 0;
    int32_t interactiveResult = 1; // what an interactive validation answers
} gAnswers;

extern "C" int32_t ValidateTestSig(TarvTelvorSigDictParams* p, TarvCab results) {
    ++gAnswers.calls;
    CHxCab r = CHxCab::Borrow(results);
    r.PutInt("status", 4);
    r.PutInt("ORVQ:sigIconState", gAnswers.state);
    r.PutText("ORVQ:sigStatusText",
              CHxText("Checked by the test handler.", TextEncoding::Viewer8Bit).Text());
    if (p->setup[0] > 0) {
        ++gAnswers.interactive;
        int32_t answer = 0;
        if (!gAnswers.propertyAnswers.empty()) {
            answer = gAnswers.propertyAnswers.front();
            gAnswers.propertyAnswers.pop_front();
        }
        if (r.HasKey(CFDF::kPropertiesAnswerKey)) r.PutInt(CFDF::kPropertiesAnswerKey, answer);
        return gAnswers.interactiveResult;
    }
    return 1;
}

class Item : public IFDFImportItem {
public:
    explicit Item(const char* name) : name_(name) {}
    CHxText GetName() const override { return CHxText(name_, TextEncoding::Viewer8Bit); }

private:
    const char* name_;
};

// One item on one line; its import succeeds with no log lines.
class OneItemClient : public IFDFImportClient {
public:
    bool CanImport(const CFDFData&) override { return true; }
    bool IsImportAllowed(const CFDFData&) override { return true; }
    void ReadItems(const CFDFData&) override {}
    bool HasItems() const override { return true; }
    CHxText GetContentsText() const override {
        return CHxText("Servers", TextEncoding::Viewer8Bit);
    }
    CHxText GetListCaption() const override { return CHxText(static_cast<TarvText>(nullptr)); }
    const char* GetIconName() const override { return nullptr; }
    bool ShowsList() const override { return false; }
    void RemoveItem(size_t) override {}
    size_t ItemCount() const override { return 1; }
    const IFDFImportItem& Item(size_t) const override { return item_; }
    bool HasDetails() const override { return false; }
    bool CanShowDetails(size_t) const override { return false; }
    CHxText GetDetailsLabel() const override { return CHxText(static_cast<TarvText>(nullptr)); }
    void ShowDetails(size_t) override {}
    bool Import(std::vector<CHxText>&) override { return true; }

private:
    ::Item item_{"Test TSA (http://tsa.test/)"};
};

// An import that answers as told (or raises the data error), with the log lines given; it
// counts how often it is asked.
class ImportingClient : public OneItemClient {
public:
    ImportingClient(bool succeeds, std::vector<const char*> lines)
        : succeeds_(succeeds), lines_(std::move(lines)) {}
    bool Import(std::vector<CHxText>& log) override {
        ++imports;
        for (const char* line : lines_)
            log.emplace_back(line, TextEncoding::Viewer8Bit);
        if (!lines_.empty() && std::string(lines_[0]) == "raise")
            throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrFDFDataError")),
                                "test", __LINE__);
        return succeeds_;
    }
    int imports = 0;

private:
    bool succeeds_;
    std::vector<const char*> lines_;
};

// A caption and two names too long for one line of the dialog, shown on one line.
class LongTextsClient : public OneItemClient {
public:
    CHxText GetListCaption() const override {
        return CHxText("These servers come with the settings that the sender wants you to use "
                       "for time stamps and for signing on a server; check each before you "
                       "import it.",
                       TextEncoding::Viewer8Bit);
    }
    size_t ItemCount() const override { return 2; }
    const IFDFImportItem& Item(size_t i) const override { return i == 0 ? first_ : second_; }

private:
    ::Item first_{"Time-stamp server of the example organisation (http://tsa.example.org/) "};
    ::Item second_{"Signing server of the example organisation (https://sign.example.org/)"};
};

std::string Sha256(const std::string& bytes) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), md);
    std::string out;
    for (unsigned char b : md) {
        static const char hex[] = "0123456789abcdef";
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// The digest of the bundle's image of that name, as a picture of it carries.
std::string ImageDigest(const std::string& bundle, const char* name) {
    const int16_t id = IconTable_Find(name);
    std::ifstream in(bundle + "/Resources/PNGI/" + std::to_string(id) + ".png", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str().empty() ? "" : Sha256(s.str());
}

// The height of an item's box in a snapshot, -1 when the item is not there.
int ItemHeight(const std::string& svg, const char* id) {
    std::smatch m;
    const std::regex item(std::string("data-id=\"&apos;") + id +
                          "&apos;\"[^>]*><rect [^>]*height=\"([0-9]+)\"");
    return std::regex_search(svg, m, item) ? std::stoi(m[1].str()) : -1;
}

// The digest the picture of an item shows in a snapshot.
std::string PictureDigest(const std::string& svg, const char* id) {
    std::smatch m;
    const std::regex item(std::string("data-id=\"&apos;") + id +
                          "&apos;\"[^>]*>(?:(?!class=\"item\").)*?data-sha256=\"([0-9a-f]+)\"");
    return std::regex_search(svg, m, item) ? m[1].str() : "";
}

class FDFImportDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        gAnswers = Answers{};
        dir_ = std::filesystem::path(::testing::TempDir()) / "fdf-import-dialog";
        std::filesystem::create_directories(dir_);
        rec_.size = sizeof rec_;
        rec_.nameAtom = HostAtom("Test.FDF");
        rec_.validate = reinterpret_cast<TarvCallback>(&ValidateTestSig);
        RaisedBy([&] {
            HostEntry<T::RegisterHandlerProc>(gTelvorHFT, T::kRegisterHandler)(0, &rec_);
        });
        ui::FailureHandler() = [this](const std::string& f) { failures_ += f + "\n"; };
    }
    void TearDown() override {
        RaisedBy([&] { HostEntry<T::WithdrawHandlerProc>(gTelvorHFT, T::kWithdrawHandler)(&rec_); });
        DialogTest::TearDown();
    }
    // A signed FDF (with a request for the user's data when asked) opened from its file.
    void Open(CFDF& fdf, bool request) {
        const std::string qvk = std::string("<</Type /Qvk /Name (Ann) /EMail (ann@example.org)") +
                                (request ? " /Request <</Type /Request /Subtype /CMS>>" : "") +
                                ">>";
        const std::string text = "%FDF-1.2\n1 0 obj\n<</FDF <</Qvk " + qvk +
                                 ">> /Sig 2 0 R>>\nendobj\n"
                                 "2 0 obj\n<</Type /Sig /Filter /Test.FDF"
                                 " /ByteRange [0 10 20 30] /Contents <00>>>\nendobj\n"
                                 "trailer\n<</Root 1 0 R>>\n%%EOF\n";
        const std::string path = (dir_ / "signed.fdf").string();
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_EQ(RaisedBy([&] { fdf.OpenFDF(CHxPathName(path.c_str(), true)); }), 0u);
    }
    bool Run(CFDF& fdf) {
        OneItemClient client;
        CFDFData data(fdf);
        bool ok = false;
        RaisedBy([&] { ok = RunFDFImportItemsDialog(client, data); });
        return ok;
    }

    std::filesystem::path dir_;
    TarvTelvorHandlerRec rec_{};
    std::string failures_;
};

TEST_F(FDFImportDialog, TheSignatureIsValidatedOnceBeforeShowingAndItsStatePicksTheIcon) {
    struct Case {
        int32_t state;
        const char* image;
    } cases[] = {{5, "A_SecurityValid_32x32_N.png"},
                 {6, "A_SecurityValid_form_modified_32x32_N.png"},
                 {2, "A_SecurityBad_32x32_N.png"},
                 {14, "A_Alert2_Lg_N.png"}};
    for (const Case& c : cases) {
        gAnswers = Answers{};
        gAnswers.state = c.state;
        CFDF fdf;
        Open(fdf, false);
        Script(ui::Script().Dialog("Import Data").Snapshot().Press(ItemRef::Cancel()));
        const size_t before = ui::Snapshots().size();
        EXPECT_FALSE(Run(fdf));
        EXPECT_EQ(failures_, "");
        EXPECT_EQ(gAnswers.calls, 1) << c.state;
        EXPECT_EQ(gAnswers.interactive, 0) << c.state;
        ASSERT_EQ(ui::Snapshots().size(), before + 1);
        const std::string& svg = ui::Snapshots().back().svg;
        const std::string expected = ImageDigest(bundle_, c.image);
        ASSERT_FALSE(expected.empty()) << c.image;
        EXPECT_EQ(PictureDigest(svg, "sIco"), expected) << c.state;
        EXPECT_NE(svg.find(">Checked by the<"), std::string::npos) << c.state;
        EXPECT_EQ(svg.find("data-id=\"&apos;rClu&apos;\""), std::string::npos)
            << "no request, no cluster";
    }
}

// The properties come again while they answer 1 or 2; the answer 0 ends it, and the state
// shown is the last validation's.
TEST_F(FDFImportDialog, ThePropertiesComeAgainWhileTheAnswerAsksForAnotherValidation) {
    CFDF fdf;
    Open(fdf, false);
    gAnswers.propertyAnswers = {1, 2, 0};
    gAnswers.state = 2;
    Script(ui::Script()
               .Dialog("Import Data")
               .Press(ItemRef::Code("sVer"))
               .Snapshot()
               .Press(ItemRef::Cancel()));
    Run(fdf);
    EXPECT_EQ(failures_, "");
    EXPECT_EQ(gAnswers.interactive, 3);
    EXPECT_EQ(gAnswers.calls, 4) << "once on opening, then once a showing";
    EXPECT_EQ(PictureDigest(ui::Snapshots().back().svg, "sIco"),
              ImageDigest(bundle_, "A_SecurityBad_32x32_N.png"));
}

// A handler that cannot show them (the file changed, -2) ends the loop, whatever the answer.
TEST_F(FDFImportDialog, PropertiesThatCannotBeShownAreNotAskedForAgain) {
    CFDF fdf;
    Open(fdf, false);
    gAnswers.propertyAnswers = {1, 1, 1};
    gAnswers.interactiveResult = -2;
    Script(ui::Script()
               .Dialog("Import Data")
               .Press(ItemRef::Code("sVer"))
               .Press(ItemRef::Cancel()));
    Run(fdf);
    EXPECT_EQ(failures_, "");
    EXPECT_EQ(gAnswers.interactive, 1);
}

// An unsigned FDF has no signature cluster; one with a request shows the request cluster, whose
// button only re-evaluates the buttons.
TEST_F(FDFImportDialog, ARequestShowsTheRequestClusterAndAnUnsignedFDFNoSignature) {
    CFDF fdf;
    Open(fdf, true);
    Script(ui::Script()
               .Dialog("Import Data")
               .Press(ItemRef::Code("rSnd"))
               .Snapshot()
               .Press(ItemRef::Id(1))
               .Alert("The data was imported.")
               .Button(1));
    EXPECT_TRUE(Run(fdf));
    EXPECT_EQ(failures_, "");
    const std::string& svg = ui::Snapshots().back().svg;
    EXPECT_NE(svg.find("data-id=\"&apos;rClu&apos;\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("data-id=\"&apos;rSnd&apos;\""), std::string::npos);

    const std::string unsigned_ = (dir_ / "unsigned.fdf").string();
    std::ofstream(unsigned_, std::ios::binary)
        << "%FDF-1.2\n1 0 obj\n<</FDF <</Qvk <</Type /Qvk /Name (Ann)>>>>>>\nendobj\n"
           "trailer\n<</Root 1 0 R>>\n%%EOF\n";
    gAnswers = Answers{};
    CFDF plain;
    ASSERT_EQ(RaisedBy([&] { plain.OpenFDF(CHxPathName(unsigned_.c_str(), true)); }), 0u);
    Script(ui::Script().Dialog("Import Data").Snapshot().Press(ItemRef::Cancel()));
    Run(plain);
    EXPECT_EQ(ui::Snapshots().back().svg.find("data-id=\"&apos;sIco&apos;\""), std::string::npos);
    EXPECT_EQ(gAnswers.calls, 0);
}

// A long caption and a one-line list longer than the dialog is wide are shown whole: both
// items grow to their texts.
TEST_F(FDFImportDialog, TheCaptionAndTheOneLineListGrowToTheirTexts) {
    CFDF fdf;
    Open(fdf, false);
    Script(ui::Script().Dialog("Import Data").Snapshot().Press(ItemRef::Cancel()));
    LongTextsClient client;
    CFDFData data(fdf);
    RaisedBy([&] { RunFDFImportItemsDialog(client, data); });
    EXPECT_EQ(failures_, "");
    const std::string& svg = ui::Snapshots().back().svg;
    EXPECT_GE(ItemHeight(svg, "cLDs"), 2 * ItemHeight(svg, "sNam")) << svg;
    EXPECT_GE(ItemHeight(svg, "cTxt"), 2 * ItemHeight(svg, "sNam"));
}

// The last opening and closing of the import dialog and the last event that starts with the
// text, by their places in the run's events; -1 when not there.
struct Span {
    long open = -1, event = -1, close = -1;
};
Span Where(const std::string& event) {
    Span s;
    const std::vector<std::string>& events = ui::Events();
    for (size_t i = 0; i < events.size(); ++i) {
        const std::string& e = events[i];
        if (e == "dialog \"Import Data\" opens") s.open = static_cast<long>(i);
        if (e.rfind("dialog \"Import Data\" closes", 0) == 0) s.close = static_cast<long>(i);
        if (e.rfind(event, 0) == 0) s.event = static_cast<long>(i);
    }
    return s;
}

// OK imports in the dialog's commit: the failure alert, the success alert (which the user can
// switch off) or the import log shows while the import dialog is still open.  Cancel imports
// nothing.
TEST_F(FDFImportDialog, OKImportsAndTellsTheOutcomeWhileTheDialogIsOpen) {
    const char kSucceeded[] = "alert \"The data was imported.\"";
    struct Case {
        const char* what;
        bool succeeds;
        std::vector<const char*> lines;
        ui::Script script;
        int imports;
        bool imported;
        const char* shown; // the event inside the dialog's run, or ""
    } cases[] = {
        {"failure",
         false,
         {"ignored"},
         ui::Script()
             .Dialog("Import Data")
             .Press(ItemRef::Id(1))
             .Alert("The data could not be imported.")
             .Button(1),
         1,
         false,
         "alert \"The data could not be imported.\""},
        {"an import that raises: reported, not told as a failure too",
         true,
         {"raise"},
         ui::Script()
             .Dialog("Import Data")
             .Press(ItemRef::Id(1))
             .Alert("The data file contains errors.")
             .Button(1),
         1,
         false,
         "alert \"The data file contains errors.\""},
        {"success without lines, the box ticked",
         true,
         {},
         ui::Script()
             .Dialog("Import Data")
             .Press(ItemRef::Id(1))
             .Alert("The data was imported.")
             .TickBox()
             .Button(1),
         1,
         true,
         kSucceeded},
        // The box ticked in the case before.
        {"success without lines, switched off",
         true,
         {},
         ui::Script().Dialog("Import Data").Press(ItemRef::Id(1)),
         1,
         true,
         ""},
        {"success with lines",
         true,
         {"first line", "second line"},
         ui::Script()
             .Dialog("Import Data")
             .Press(ItemRef::Id(1))
             .Dialog("rtkImportLog")
             .Press(ItemRef::Id(1)),
         1,
         true,
         "dialog \"Import Log\" closes"},
        {"cancel",
         true,
         {},
         ui::Script().Dialog("Import Data").Press(ItemRef::Cancel()),
         0,
         false,
         ""},
    };
    CFDF fdf;
    Open(fdf, false);
    CFDFData data(fdf);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportingClient client(c.succeeds, c.lines);
        const size_t alerts = ui::Alerts().size();
        Script(std::move(c.script));
        bool imported = !c.imported;
        RaisedBy([&] { imported = RunFDFImportItemsDialog(client, data); });
        EXPECT_EQ(failures_, "");
        EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{});
        EXPECT_EQ(client.imports, c.imports);
        EXPECT_EQ(imported, c.imported);
        EXPECT_EQ(ui::Alerts().size(), alerts + (std::string(c.shown).rfind("alert", 0) == 0))
            << "one alert at most, and only the dialog's";
        if (!*c.shown) continue;
        const Span s = Where(c.shown);
        EXPECT_LT(s.open, s.event) << c.shown;
        EXPECT_LT(s.event, s.close) << "shown while the import dialog is open";
    }
    EXPECT_NE(ui::StoredAnswer("qvkline:TSSImportSucceeded"), 0);
}

TEST_F(FDFImportDialog, TheLogDialogListsItsLinesInOrder) {
    const std::string dump = (dir_ / "log.txt").string();
    std::filesystem::remove(dump);
    Script(ui::Script().Dialog("rtkImportLog").Dump(ItemRef::Code("List"), dump).Press(
        ItemRef::Id(1)));
    std::vector<CHxText> lines{CHxText("first line", TextEncoding::Viewer8Bit),
                               CHxText("second line", TextEncoding::Viewer8Bit)};
    RaisedBy([&] { RunFDFImportLogDialog(nullptr, lines); });
    EXPECT_EQ(failures_, "");
    std::ifstream in(dump);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "0\tfirst line\n0\tsecond line\n");
}

} // namespace
