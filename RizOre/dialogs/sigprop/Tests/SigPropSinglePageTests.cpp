// The single-page signature properties dialog over a signature made for the case, under the
// scripted user: the revision section of a signature of the signature layer taken away and the
// dialog shortened by it, the validity by "ds" and "digest", "RevB" by the revision covered,
// the contact import (and none), the exit actions, code 2 showing the certificate, a handler
// that shows certificates itself and the error text a validation reports.
#include "RizOreDialogs/SigLayerDialogs.h"
#include "RizOreDialogs/SigPropSinglePage.h"

#include "HostAccess.h"
#include "HostTestUser.h"
#include "SigTestSupport.h"
#include "StringTable.h"
#include <RizOreDialogs/SigTexts.h>
#include "ToolkitSuites.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

std::string Str(const char* name) {
    return SigDialogUtf8(SigDialogString(name));
}

std::string Slurp(const std::string& path) {
    return sigtest::ReadFile(path);
}

// A signature with canned answers. The defaults, ds 2 and digest 0, stand for an evaluated
// signature whose certificate buttons are enabled; a case changes the public fields before it runs
// the dialog.
class FakeSource : public ISigPropSource {
public:
    bool inDocument = false;
    int32_t ds = 2, digest = 0, revision = 0, revisions = 0;
    const TarvSecurityHandlerRec* handler = nullptr;
    int validations = 0;
    std::string errorText; // what the next validation reports

    bool InDocument() const override { return inDocument; }
    const TarvSecurityHandlerRec* Handler() const override { return handler; }
    void* Engine() const override { return nullptr; }
    TarvPDDoc Document() const override { return nullptr; }
    CHxCab Status() override {
        // Built anew on each call, so changes to ds and digest show at the next read.
        CHxCab s;
        s.PutInt("ORVQ:sigIconState", 5);
        s.PutInt("ds", ds);
        s.PutInt("digest", digest);
        return s;
    }
    CHxCab Certificates() override {
        CHxCab c;
        // 11 is the length of "certificate" without its terminator; the import and show cases
        // below look for the same number.
        c.PutBinary("0", "certificate", 11);
        return c;
    }
    CHxCab Properties() override {
        CHxCab p;
        CHxText reason("Approved", TextEncoding::Viewer8Bit);
        p.PutText("Reason", reason.Text());
        return p;
    }
    CHxCab Names() override {
        CHxCab n;
        CHxText name("Fake Signer", TextEncoding::Viewer8Bit),
            m("D:20250101120000Z", TextEncoding::PDFText);
        n.PutText("Name", name.Text());
        n.PutText("M", m.Text());
        return n;
    }
    CQelObj SigDict() override { return CQelObj(); }
    CHxText StatusText() override {
        return CHxText("The fake signature is valid.", TextEncoding::Viewer8Bit);
    }
    int32_t SignedRevision() override { return revision; }
    int32_t RevisionCount() override { return revisions; }
    void ValidateAgain() override { ++validations; }
    CHxText TakeErrorText() override {
        CHxText text =
            errorText.empty() ? CHxText() : CHxText(errorText.c_str(), TextEncoding::Viewer8Bit);
        // Cleared once taken, as a real source does, so a second validation has nothing to report.
        errorText.clear();
        return text;
    }
};

struct Box {
    // -1 marks an item that the picture doesn't contain.
    int x = -1, y = -1;
};
// Where the picture puts an item ("" for none), and its height.
Box BoxOf(const std::string& svg, const std::string& id) {
    std::smatch m;
    // The id goes into the expression unescaped, so it must not hold characters that are special
    // in a regex. The quoted codes such as kRevC are fine, since "&" and ";" have no special
    // meaning.
    const std::regex re("data-id=\"" + id + "\"[^>]*><rect x=\"(-?\\d+)\" y=\"(-?\\d+)\"");
    if (!std::regex_search(svg, m, re)) return {};
    return {std::stoi(m[1]), std::stoi(m[2])};
}
int HeightOf(const std::string& svg) {
    std::smatch m;
    return std::regex_search(svg, m, std::regex("<svg [^>]*height=\"(\\d+)\"")) ? std::stoi(m[1])
                                                                                 : -1;
}
bool Disabled(const std::string& svg, const std::string& id) {
    // Matches the attributes in exactly this order. An id that isn't in the picture also gives
    // false, so false alone doesn't prove that the button is there.
    return svg.find("data-id=\"" + id + "\" data-type=\"Rtk Push Button Type\" data-disabled") !=
           std::string::npos;
}
// Items named by a four-letter code carry it in the picture between escaped apostrophes; the OK
// button is found by the plain id "1".
const std::string kRevC = "&apos;RevC&apos;";

class SinglePage : public sigtest::SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        ResetToolkitSuites();
        ui::FailureHandler() = [](const std::string&) {};
        // The list of shown certificates outlives a test, and the cases below compare its exact
        // size.
        ForgetSigLayerCertificatesShown();
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        // The importer and the chooser are global hooks. A test's importer may hold references to
        // its local variables, so it must be gone before the next test runs.
        SetContactImporter(nullptr);
        SetImportHandlerChooser(nullptr);
        ResetToolkitSuites();
        SigTest::TearDown();
    }
    // Runs the dialog with the actions; the picture taken first, and the exit action.
    std::string Picture(FakeSource& source, ui::Script script, int32_t* exit = nullptr) {
        // Snapshots pile up over several runs within a test. The count before the run is therefore
        // the index of the first picture this run takes; if it takes none, the result is "".
        const size_t shots = ui::Snapshots().size();
        ui::SetScript(std::move(script));
        const int32_t action = RunRtkSigPropDialog(source);
        if (exit) *exit = action;
        return ui::Snapshots().size() > shots ? ui::Snapshots()[shots].svg : "";
    }
    static ui::Script Look(std::vector<std::function<void(ui::Script&)>> more = {}) {
        ui::Script s;
        // The snapshot comes before the extra steps, so the picture shows the dialog as it opened
        // and not what the steps did to it. The final "Okay" closes the dialog, so a step that
        // closes it itself can't be used here.
        s.Dialog("rtkSigProp").Snapshot();
        for (auto& m : more)
            m(s);
        s.Press(ItemRef::Code("Okay"));
        return s;
    }
};

TEST_F(SinglePage, ASignatureOfTheSignatureLayerLosesTheRevisionSection) {
    // The same dialog is run twice: once for a signature in a document, with all sections, and
    // once with the defaults, where inDocument is false and the revision section must go.
    FakeSource inDocument;
    inDocument.inDocument = true;
    inDocument.revision = 1;
    inDocument.revisions = 2;
    const std::string full = Picture(inDocument, Look());
    FakeSource data;
    const std::string fitted = Picture(data, Look());
    ASSERT_NE(BoxOf(full, kRevC).y, -1);
    EXPECT_EQ(BoxOf(fitted, kRevC).y, -1);
    const Box ok = BoxOf(full, "1"), moved = BoxOf(fitted, "1");
    // The OK button takes the place where the section began, and the window loses the same
    // distance. With the section at y 300 and the button at y 360, the button moves up to 300 and
    // the height shrinks by 60.
    EXPECT_EQ(moved.y, BoxOf(full, kRevC).y);
    EXPECT_EQ(moved.x, ok.x);
    EXPECT_EQ(HeightOf(fitted), HeightOf(full) - (ok.y - BoxOf(full, kRevC).y));
    EXPECT_EQ(ui::Failures().size(), 0u);
}

TEST_F(SinglePage, TheValidityFollowsDsAndDigestAndRevBTheRevision) {
    // The columns vary one thing at a time. A ds of 0 or 1 gives the "not loaded" text and
    // disables both certificate buttons; digest 5 disables them too but keeps the status text.
    // "RevB" needs a known revision below the last one: 2 of 3 enables it, while 3 of 3 and 0 of 3
    // don't.
    struct Case {
        const char* what;
        int32_t ds, digest, revision, revisions;
        std::string validity;
        bool certificates, revB;
    } cases[] = {
        {"ds 0", 0, 0, 2, 3, Str("IDS_SIGNOTE_NOTLOADED"), false, true},
        {"ds 1", 1, 0, 2, 3, Str("IDS_SIGNOTE_NOTLOADED"), false, true},
        {"evaluated, revision 2 of 3", 2, 0, 2, 3, "The fake signature is valid.", true, true},
        {"digest 5", 2, 5, 2, 3, "The fake signature is valid.", false, true},
        {"revision 3 of 3", 2, 0, 3, 3, "The fake signature is valid.", true, false},
        {"revision unknown", 2, 0, 0, 3, "The fake signature is valid.", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSource s;
        s.inDocument = true;
        s.ds = c.ds;
        s.digest = c.digest;
        s.revision = c.revision;
        s.revisions = c.revisions;
        const std::string path = Path("validity.txt");
        const std::string svg = Picture(
            s, Look({[&](ui::Script& sc) { sc.Dump(ItemRef::Code("ValT"), path); }}));
        EXPECT_EQ(Slurp(path), c.validity);
        EXPECT_EQ(Disabled(svg, "&apos;cert&apos;"), !c.certificates);
        EXPECT_EQ(Disabled(svg, "&apos;impo&apos;"), !c.certificates);
        EXPECT_EQ(Disabled(svg, "&apos;RevB&apos;"), !c.revB);
    }
}

TEST_F(SinglePage, ButtonsLeaveValidateShowAndImport) {
    FakeSource s;
    s.inDocument = true;
    s.revision = 1;
    s.revisions = 2;
    int32_t exit = -1;
    // Written out without Look, because "RevB" and "LegB" close the dialog themselves and a
    // following "Okay" would find no dialog to press it in.
    Picture(s, ui::Script().Dialog("rtkSigProp").Snapshot().Press(ItemRef::Code("RevB")), &exit);
    EXPECT_EQ(exit, 3);
    Picture(s, ui::Script().Dialog("rtkSigProp").Snapshot().Press(ItemRef::Code("LegB")), &exit);
    EXPECT_EQ(exit, 2);
    Picture(s, Look({[](ui::Script& sc) {
                sc.Press(ItemRef::Code("ValB")).Press(ItemRef::Code("cert"));
            }}),
            &exit);
    // Leaving by "Okay" gives 0, against 3 for "RevB" and 2 for "LegB"; validating and showing the
    // certificate don't end the dialog.
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(s.validations, 1);
    // With no handler set, the certificate goes to the signature layer's own display, which
    // records its bytes.
    ASSERT_EQ(SigLayerCertificatesShown().size(), 1u);
    EXPECT_EQ(SigLayerCertificatesShown()[0].der, "certificate");

    // No handler takes contacts: the feature is reported and the dialog stays open.
    const size_t alerts = ui::Alerts().size();
    ui::Script none = Look({[](ui::Script& sc) { sc.Press(ItemRef::Code("impo")); }});
    none.Alert(Str("IDS_ErrFeatureNotSupported"), true).Button(1);
    Picture(s, none);
    ASSERT_GT(ui::Alerts().size(), alerts);
    // Looks for the text within the message, so anything the alert puts around it doesn't matter.
    EXPECT_NE(ui::Alerts().back().message.find(Str("IDS_ErrFeatureNotSupported")),
              std::string::npos)
        << ui::Alerts().back().message;

    // A handler that takes contacts gets the certificates under "0" / "Certs".
    static TarvSecurityHandlerRec importer{};
    importer.getBoolProperty = HostCallback(reinterpret_cast<TarvProc>(
        +[](void*, const char* name, int32_t) -> TarvBool32 {
            return std::string(name) == "importContact";
        }));
    importer.getReservedData = HostCallback(reinterpret_cast<TarvProc>(
        +[](void*, ImportDataRecord*, TarvBool32) -> int32_t { return 1; }));
    SetImportHandlerChooser([] { return &importer; });
    std::string imported;
    SetContactImporter([&](const TarvSecurityHandlerRec* h, void*, CHxCab& list) {
        EXPECT_EQ(h, &importer);
        // Reads the list by the path "0", "Certs", "0"; the size must be that of the fake
        // certificate, 11.
        imported = std::to_string(list.GetCab("0").GetCab("Certs").GetBinary("0").Size());
        return 1;
    });
    Picture(s, Look({[](ui::Script& sc) { sc.Press(ItemRef::Code("impo")); }}));
    EXPECT_EQ(imported, "11");
    for (auto& f : ui::Failures())
        ADD_FAILURE() << f;
}

// The error text a validation reports is shown once; the next validation shows none.
// The product's importer: the chosen handler's import entry gets its own engine and the
// record {size, 2, the list, 0}; a refusal is reported with the handler's "exception" text and
// the dialog stays open.
struct ImportSeen {
    void* engine = nullptr;
    // keepTrust starts at 9, a value the test doesn't expect, so the 0 found later proves that the
    // entry was called and received 0 in the record.
    uint32_t size = 0, kind = 0, keepTrust = 9;
    size_t certBytes = 0;
    int32_t answer = 1;
};
// Global because the handler's entries are plain functions and can't capture a test's variables.
ImportSeen gImport;
// Only its address matters: it shows that the importer passed on the chosen handler's own engine,
// since the source's Engine() is null.
int gImportEngine;
TEST_F(SinglePage, TheProductImporterCallsTheHandlersImportEntry) {
    FakeSource s;
    s.inDocument = true;
    static TarvSecurityHandlerRec book{};
    book.engine = &gImportEngine;
    book.getBoolProperty = HostCallback(reinterpret_cast<TarvProc>(
        +[](void*, const char* name, int32_t) -> TarvBool32 {
            return std::string(name) == "importContact";
        }));
    book.getTextProperty = HostCallback(reinterpret_cast<TarvProc>(
        +[](void*, const char* name, int32_t) -> const char* {
            return std::string(name) == "exception" ? "The book is locked." : nullptr;
        }));
    book.getReservedData = HostCallback(reinterpret_cast<TarvProc>(
        +[](void* engine, ImportDataRecord* r, TarvBool32) -> int32_t {
            // The values are copied out during the call and the record's pointer isn't kept, so
            // nothing here depends on how long the record lives.
            gImport.engine = engine;
            gImport.size = r->size;
            gImport.kind = r->kind;
            gImport.keepTrust = r->keepTrust;
            CHxCab list = CHxCab::Borrow(r->cabinet);
            gImport.certBytes = list.GetCab("0").GetCab("Certs").GetBinary("0").Size();
            return gImport.answer;
        }));
    SetImportHandlerChooser([] { return &book; });
    // The real importer this time, so the record it builds is what gets tested.
    SetContactImporter(&ImportSignerContacts);
    gImport = {};
    Picture(s, Look({[](ui::Script& sc) { sc.Press(ItemRef::Code("impo")); }}));
    EXPECT_EQ(gImport.engine, &gImportEngine);
    EXPECT_EQ(gImport.size, sizeof(ImportDataRecord));
    EXPECT_EQ(gImport.kind, 2u);
    EXPECT_EQ(gImport.keepTrust, 0u);
    EXPECT_EQ(gImport.certBytes, 11u);

    gImport = {};
    // Set after the reset, because assigning {} puts the answer back to 1. The negative answer is
    // the refusal that must bring up the "exception" text.
    gImport.answer = -3;
    const size_t alerts = ui::Alerts().size();
    ui::Script refused = Look({[](ui::Script& sc) { sc.Press(ItemRef::Code("impo")); }});
    refused.Alert("The book is locked.", true).Button(1);
    Picture(s, refused);
    ASSERT_GT(ui::Alerts().size(), alerts);
    EXPECT_NE(ui::Alerts().back().message.find("The book is locked."), std::string::npos)
        << ui::Alerts().back().message;
    for (auto& f : ui::Failures())
        ADD_FAILURE() << f;
}

TEST_F(SinglePage, AValidationsErrorTextIsShownOnce) {
    FakeSource s;
    s.inDocument = true;
    s.errorText = "The signer's certificate has expired.";
    ui::Script script = Look({[](ui::Script& sc) {
        // Two validations but only one scripted alert: FakeSource gives up its text at the first,
        // so the second has nothing to show.
        sc.Press(ItemRef::Code("ValB")).Press(ItemRef::Code("ValB"));
    }});
    script.Alert("The signer's certificate has expired.").Button(1);
    const size_t before = ui::Alerts().size();
    Picture(s, script);
    EXPECT_EQ(s.validations, 2);
    // Exactly one more alert, although the dialog validated twice.
    ASSERT_EQ(ui::Alerts().size(), before + 1);
    EXPECT_EQ(ui::Alerts().back().message, "The signer's certificate has expired.");
    EXPECT_EQ(ui::Alerts().back().icon, 1);
    EXPECT_EQ(ui::Failures(), std::vector<std::string>{});
}

// A handler that shows certificates itself (operation 6 answers 1) gets them under
// "certificates"; its refusal is reported as the handler's error and the dialog stays open.
int32_t gShowAnswer = 1;
std::vector<std::string> gShown;
TEST_F(SinglePage, AHandlerThatShowsCertificatesGetsThem) {
    static TarvSecurityHandlerRec shower{};
    shower.login = HostCallback(reinterpret_cast<TarvProc>(
        +[](void*, int32_t operation, TarvCab parameters, int32_t ui) -> int32_t {
            if (operation != 6 || ui != 1) return -1;
            // A call without parameters is answered with 1 and not recorded, so gShown holds only
            // the calls that brought certificates.
            if (!parameters) return 1;
            CHxCab request = CHxCab::Borrow(parameters); // borrowed
            CHxCab list = request.GetCab("certificates");
            // Records the number of certificates and the size of the first: one certificate of 11
            // bytes gives "1 11".
            gShown.push_back(std::to_string(list.NumKeys()) + " " +
                             std::to_string(list.GetBinary("0").Size()));
            return gShowAnswer;
        }));
    FakeSource s;
    s.handler = &shower;
    gShown.clear();
    Picture(s, Look({[](ui::Script& sc) { sc.Press(ItemRef::Code("cert")); }}));
    EXPECT_EQ(gShown, std::vector<std::string>{"1 11"});
    // The handler took over, so the signature layer's own display must have stayed unused.
    EXPECT_TRUE(SigLayerCertificatesShown().empty());
    gShowAnswer = -2;
    ui::Script refused = Look({[](ui::Script& sc) { sc.Press(ItemRef::Code("cert")); }});
    refused.Alert("The security handler reported an error.").Button(1);
    const size_t before = ui::Alerts().size();
    Picture(s, refused);
    ASSERT_EQ(ui::Alerts().size(), before + 1);
    gShowAnswer = 1;
    // One request for each run of the dialog; the refused one was delivered as well.
    EXPECT_EQ(gShown.size(), 2u);
    EXPECT_EQ(ui::Failures(), std::vector<std::string>{});
}

TEST_F(SinglePage, CodeTwoShowsTheCertificateWithoutTheDialog) {
    FakeSource s;
    // An empty script has no answers for a dialog, and the failure count below must still be 0.
    ui::SetScript(ui::Script());
    int32_t code = 2;
    std::string shown;
    ShowSinglePageProperties(s, code, [&](const HxUtil::CMemBlob& der) {
        shown.assign(reinterpret_cast<const char*>(der.Data()), der.Size());
    });
    // The code is passed by reference and comes back as 1 once the certificate has been handed to
    // the callback.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(shown, "certificate");
    EXPECT_EQ(ui::Failures().size(), 0u);
}

} // namespace

namespace {

// Collects the calls in the order they arrive; global because the two entries below are plain
// functions.
std::vector<std::string> gOperations;
int32_t BeginOperation(void*, void*, int32_t operation, uintptr_t, uintptr_t, uint16_t) {
    gOperations.push_back("begin " + std::to_string(operation));
    // Answers 1 so that the session counts as begun and its end can be expected.
    return 1;
}
void EndOperation(void*, int32_t operation) {
    gOperations.push_back("end " + std::to_string(operation));
}

TEST_F(SinglePage, TheHandlersSessionSpansTheDialog) {
    TarvSecurityHandlerRec handler{};
    handler.selectCredential = HostCallback(reinterpret_cast<TarvProc>(&BeginOperation));
    handler.performOperation = HostCallback(reinterpret_cast<TarvProc>(&EndOperation));
    for (bool inDocument : {true, false}) {
        SCOPED_TRACE(inDocument);
        gOperations.clear();
        FakeSource s;
        s.inDocument = inDocument;
        s.handler = &handler;
        Picture(s, Look());
        // The operation is 2 for a signature in a document and 4 otherwise. Comparing the whole
        // list demands one begin followed by one end with the same number, and nothing else
        // between them.
        const std::string mode = inDocument ? "2" : "4";
        EXPECT_EQ(gOperations, (std::vector<std::string>{"begin " + mode, "end " + mode}));
    }
}

} // namespace

// The contact information and the modification permission come from the source's accessors
// (a signature of the signature layer answers them from its properties); empty ones show the
// placeholders.
TEST_F(SinglePage, ContactAndPermissionComeFromTheSourcesAccessors) {
    // Overrides just the two accessors, so the rest of the dialog sees the usual fake signature.
    struct Accessors : FakeSource {
        std::string contact, mdp;
        CHxText ContactInfo() override { return Text(contact); }
        CHxText PropMDP() override { return Text(mdp); }
        static CHxText Text(const std::string& s) {
            // An empty string becomes a default CHxText, the same answer as a source without the
            // entry, and that is what brings up the placeholder.
            return s.empty() ? CHxText() : CHxText(s.c_str(), TextEncoding::Viewer8Bit);
        }
    };
    Accessors given;
    given.contact = "call 5551234";
    given.mdp = "No changes allowed";
    const std::string shown = Picture(given, Look());
    EXPECT_NE(shown.find("call 5551234"), std::string::npos);
    EXPECT_NE(shown.find("No changes allowed"), std::string::npos);
    Accessors none;
    const std::string empty = Picture(none, Look());
    // The second run uses a new source, so neither text may carry over from the first.
    EXPECT_EQ(empty.find("call 5551234"), std::string::npos);
    EXPECT_NE(empty.find(Str("IDS_NONE")), std::string::npos);
}
