// The signing dialog and the certification-permission dialog run under a scripted user over the
// test handler's identity: the saved appearance chosen (a stored index past the end, one the
// editor double creates, one it does not), and the permission dialog's entry and answer.
#include "SigningTestSupport.h"

#include "GetSigningParamsDlg.h"

#include "CQelDoc.h"
#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestForms.h"

#include <RizOre/Appearances/APIconFile.h>
#include <RizOre/Appearances/APSign.h>
#include <RizOre/State/CGetMDPSettingDlg.h>
#include <RizOre/DSS/DSSig.h>
#include <RizOreDialogs/SigningDialogSeams.h>
#include <RizOreDialogs/SigningDialogs.h>

#include <ctime>
#include <functional>
#include <optional>

using namespace signtest;
using ui::ItemRef;

namespace {

constexpr const char* kSigning = "rtkGetSigningParams";

// Whether a picture shows the item (hidden items are not drawn).
bool Shows(const std::string& svg, const char* code) {
    return svg.find(std::string("data-id=\"&apos;") + code + "&apos;\"") != std::string::npos;
}

class SigningDialog : public SigningTest {
protected:
    void TearDown() override {
        SetNewAppearanceEditor(nullptr);
        SigningTest::TearDown();
    }
    // Runs the dialog on the workflow; whether it was confirmed, the index it chose in index.
    bool Run(SigningWorkflow& workflow, int32_t& index) {
        SigningChoices choices(workflow);
        CGetSigningParamsDlg dialog(workflow, choices);
        const bool ok = RunGetSigningParams(dialog);
        index = dialog.AppearanceIndex();
        return ok;
    }
    // What pick reads of the preview when the user confirms the dialog over a visible
    // signature; none when the dialog ran without a preview.
    template <class T>
    std::optional<T> AtConfirm(std::function<T(const CApPreviewDrawer&)> pick, uint16_t certify = 0,
                               int32_t level = -1) {
        struct Kept : CGetSigningParamsDlg {
            Kept(SigningWorkflow& w, SigningChoices& c, std::function<T(const CApPreviewDrawer&)>& p)
                : CGetSigningParamsDlg(w, c), pick(p) {}
            bool Validate() override {
                if (Preview()) shown = pick(*Preview());
                return CGetSigningParamsDlg::Validate();
            }
            std::function<T(const CApPreviewDrawer&)>& pick;
            std::optional<T> shown;
        };
        ui::SetScript(ui::Script().Dialog(kSigning).Press(ItemRef::Id(1)));
        SigningWorkflow workflow = Workflow(certify, true, level);
        SigningChoices choices(workflow);
        Kept dialog(workflow, choices, pick);
        EXPECT_TRUE(RunGetSigningParams(dialog)) << Failures();
        return dialog.shown;
    }
    // Appends a saved appearance of that name to the profile's appearance file.
    static bool AppendAppearance(const char* name) {
        SigLayerAppearanceFileRef ref;
        CAPIconFile& file = *ref;
        if (!file.IsOpen() && !file.Acquire(true, true)) return false;
        CAPIconData data;
        data.kind = HostAtom("Name");
        data.name = CHxText(name, static_cast<int32_t>(std::strlen(name)), TextEncoding::Utf8);
        file.Store(file.Count(), &data);
        file.Save();
        file.Release();
        return true;
    }
};

TEST_F(SigningDialog, AStoredAppearancePastTheEndSelectsTheDefault) {
    Prefs().PutInt("RizOre:APIndex", 4);
    ui::SetScript(ui::Script().Dialog(kSigning).Press(ItemRef::Id(1)));
    SigningWorkflow workflow = Workflow(0, true);
    int32_t index = 99;
    EXPECT_TRUE(Run(workflow, index)) << Failures();
    EXPECT_EQ(index, -1);
    EXPECT_EQ(appearanceOptions->GetInt("index", 99), -1);
    EXPECT_EQ(Prefs().GetInt("RizOre:APIndex", 99), -1);
    EXPECT_TRUE(ui::Failures().empty()) << Failures();
}

TEST_F(SigningDialog, ANewAppearanceIsAppendedAndChosenACancelledOneLeavesTheDefault) {
    ASSERT_TRUE(AppendAppearance("Plain One"));
    struct Case {
        const char* what;
        bool made;
        int32_t index;
    };
    for (const Case& c : {Case{"cancelled", false, -1}, Case{"made", true, 1}}) {
        SCOPED_TRACE(c.what);
        SetNewAppearanceEditor([&](TarvUiWindow) { return c.made && AppendAppearance("New"); });
        const int runs = SavedAppearanceEditorRuns();
        ui::SetScript(ui::Script()
                          .Dialog(kSigning)
                          .Select(ItemRef::Code("ap_N"), "Create a New Appearance...")
                          .Press(ItemRef::Id(1)));
        SigningWorkflow workflow = Workflow(0, true);
        int32_t index = 99;
        EXPECT_TRUE(Run(workflow, index)) << Failures();
        EXPECT_EQ(SavedAppearanceEditorRuns(), runs + 1);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(appearanceOptions->GetInt("index", 99), c.index);
    }
}

TEST_F(SigningDialog, AnInvisibleSignatureShowsNoAppearanceAndStoresMinusOne) {
    Prefs().PutInt("RizOre:APIndex", 0);
    ui::SetScript(ui::Script().Dialog(kSigning).Snapshot().Press(ItemRef::Id(1)));
    SigningWorkflow workflow = Workflow(0, false);
    int32_t index = 99;
    EXPECT_TRUE(Run(workflow, index)) << Failures();
    EXPECT_EQ(Prefs().GetInt("RizOre:APIndex", 99), -1);
    ASSERT_FALSE(ui::Snapshots().empty());
    EXPECT_FALSE(Shows(ui::Snapshots().back().svg, "ap__"));
    EXPECT_TRUE(Shows(ui::Snapshots().back().svg, "id_N"));
}

// The findings of the document-warnings review the user ran reach the signing request as a
// dictionary of the document; without a review the request carries none.
TEST_F(SigningDialog, TheReviewedWarningsGoIntoTheRequest) {
    Prefs().PutInt("RizOre:ShowDocumentWarnings", 2);
    for (const bool review : {false, true}) {
        SCOPED_TRACE(review);
        ui::Script script;
        script.Dialog(kSigning);
        if (review) script.Press(ItemRef::Code("dw_v"));
        script.Press(ItemRef::Id(1));
        ui::SetScript(script);
        SigningWorkflow workflow = Workflow(1);
        int32_t index = 0;
        EXPECT_TRUE(Run(workflow, index)) << Failures();
        const CQelObj found(fieldRec.warnings);
        if (!review) {
            EXPECT_EQ(fieldRec.warnings.a | fieldRec.warnings.b, 0u);
            continue;
        }
        ASSERT_EQ(found.GetType(), CQelObj(CQelDoc(doc.GetQelDoc()).NewDict(1, false)).GetType());
        EXPECT_TRUE(found.DictKnown(QelAtom("JavaScript")));
    }
}

// The permission dialog: what it shows on entry, what OK stores and what Cancel leaves.
TEST_F(SigningDialog, ThePermissionDialogShowsTheLevelGivenAndCancelLeavesIt) {
    struct Case {
        int32_t entry;
        bool ok;
        const char* shown; // the entry 'ch_N' shows
        int32_t after;
    };
    const Case cases[] = {
        {-1, true, "Form fill-in and digital signatures", 2},
        {3, false, "Annotations, form fill-in and digital signatures", 3},
        {1, true, "No changes allowed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ui::SetScript(ui::Script().Dialog("rtkGetMDPSetting").Snapshot().Press(
            c.ok ? ItemRef::Id(1) : ItemRef::Cancel()));
        int32_t level = c.entry;
        const int32_t answer = SigningDialogsOfThisPlugin().RunMDPSetting(TarvQelObj{}, level);
        EXPECT_EQ(answer, c.ok ? 1 : 0);
        EXPECT_EQ(level, c.after);
        ASSERT_FALSE(ui::Snapshots().empty());
        EXPECT_NE(ui::Snapshots().back().svg.find(c.shown), std::string::npos);
        EXPECT_TRUE(ui::Failures().empty()) << Failures();
    }
}

// The preview is built with the field's widget attributes, read through the forms plug-in:
// its text's size and colour.
TEST_F(SigningDialog, ThePreviewTakesTheFieldsWidgetAttributes) {
    CQelObj field = Field(doc, "Sig1");
    field.DictPut(QelAtom("DA"),
                  CQelDoc(doc.GetQelDoc()).NewString("/Helv 9 Tf 1 0 0 rg", false, false));
    const std::optional<std::optional<TarvSigTextParams>> kept =
        AtConfirm<std::optional<TarvSigTextParams>>(
            [](const CApPreviewDrawer& p) { return p.FieldParams(); });
    ASSERT_TRUE(kept && *kept);
    const TarvSigTextParams* shown = &**kept;
    EXPECT_EQ(shown->fontSize, 9 * 65536);
    EXPECT_EQ(shown->colorCount, 3u);
    EXPECT_EQ(shown->textColor[0], 65536);
    EXPECT_EQ(shown->textColor[1], 0);
    EXPECT_EQ(shown->drawFlags, 0u);
}

} // namespace

namespace {

using tarv::host::Host;

// The preview of a picture twice as wide as high: the appearance is built in a box 200 by 100
// (the drawing's matrix maps it onto the picture's 200 by 100 pixels), once for each change of
// the appearance and never for a mere redraw (the scratch page the build makes is counted).
TEST_F(SigningDialog, ThePreviewIsBuiltOncePerChangeInABoxOfThePicturesProportions) {
    struct Case {
        const char* what;
        bool change;
        uint64_t builds;
    };
    for (const Case& c : {Case{"redraws only", false, 1}, Case{"one change", true, 2}}) {
        SCOPED_TRACE(c.what);
        ui::Script script;
        script.Dialog(kSigning).Snapshot().Snapshot();
        if (c.change) script.Select(ItemRef::Code("ap_N"), "Standard Text");
        script.Snapshot().Press(ItemRef::Id(1));
        ui::SetScript(script);
        const uint64_t pages = Host::Get().CallCount("PDModel", TarvPDModel::kCreatePage);
        const size_t drawings = tarv::host::sig::FormDrawings().size();
        SigningWorkflow workflow = Workflow(0, true);
        int32_t index = 99;
        EXPECT_TRUE(Run(workflow, index)) << Failures();
        EXPECT_EQ(Host::Get().CallCount("PDModel", TarvPDModel::kCreatePage) - pages, c.builds);
        const auto& drawn = tarv::host::sig::FormDrawings();
        ASSERT_GE(drawn.size() - drawings, 3u); // one per picture of the dialog
        const TarvFixedMatrix m = drawn.back().matrix;
        EXPECT_EQ(200 * 0x10000 / m.a, 200); // the box's width for the picture's 200
        EXPECT_EQ(-100 * 0x10000 / m.d, 100);
    }
}

// The handler's label texts: "Signed by:" and "Date:".
extern "C" TarvText LabelText(TarvCab, int32_t kind, int32_t variant) {
    if (kind != 7) return nullptr;
    CHxText t(variant == 0 ? "Signed by:" : "Date:", TextEncoding::Viewer8Bit);
    TarvText out = t.Handover();
    return out;
}

// The preview's appearance carries the handler's two label texts, the built-in logo and the
// date of now, as the signature's appearance will.
TEST_F(SigningDialog, ThePreviewHasTheLabelsTheLogoAndTodaysDate) {
    handler->rec.getIDTexts = HostCallback(reinterpret_cast<TarvProc>(&LabelText));
    const std::optional<CAPIconData> kept = AtConfirm<CAPIconData>([](const CApPreviewDrawer& p) {
        return p.Data() ? *p.Data() : CAPIconData();
    });
    ASSERT_TRUE(kept);
    const CAPIconData* data = &*kept;
    EXPECT_EQ(data->extraTexts, (std::vector<std::string>{"Signed by:", "Date:"}));
    EXPECT_STREQ(data->logoStream, GetBuiltInLogoStream());
    EXPECT_EQ(data->logoBBox.right, GetBuiltInLogoBBox().right);
    // The date item: the host's date text of now (its year at least).
    const std::string date = Utf8(data->items.value[kAPDate]);
    const std::time_t now = std::time(nullptr);
    char year[8];
    std::strftime(year, sizeof year, "%Y", std::localtime(&now));
    EXPECT_NE(date.find(year), std::string::npos) << date;
}

// A certifying signature's preview names the signer as the document's author; an approval
// signature's keeps the plain name label.
TEST_F(SigningDialog, ThePreviewOfACertificationNamesTheAuthor) {
    for (uint16_t certify : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(certify);
        const std::optional<int32_t> author = AtConfirm<int32_t>(
            [](const CApPreviewDrawer& p) { return p.Data() ? p.Data()->items.authorLabel : -1; },
            certify, certify ? 2 : -1);
        ASSERT_TRUE(author);
        EXPECT_EQ(*author, certify);
    }
}

} // namespace

namespace {

// "New ID...": the wizard double adds an identity (the request's certificate becomes another)
// and answers it; the list is read again and that identity is chosen, its card shown.  Without
// an ID from the wizard the list still is read again.
TEST_F(SigningDialog, AnIDTheWizardAddsIsChosenAndItsCardShown) {
    const std::string other = ReadFile(std::string(SIGTEST_DATA) + "/root.der");
    ASSERT_FALSE(other.empty());
    struct Case {
        const char* what;
        bool adds;
    };
    for (const Case& c : {Case{"adds none", false}, Case{"adds one", true}}) {
        SCOPED_TRACE(c.what);
        const std::string before = handler->signerDer;
        SetAddDigitalIDWizard([&](TarvUiWindow) -> std::vector<HxUtil::CMemBlob> {
            if (!c.adds) return {};
            certificates->PutBinary("0", other.data(), static_cast<int32_t>(other.size()));
            return {HxUtil::CMemBlob(other.data(), static_cast<uint32_t>(other.size()))};
        });
        const int runs = AddDigitalIDWizardRuns();
        ui::SetScript(ui::Script()
                          .Dialog(kSigning)
                          .Select(ItemRef::Code("id_N"), "New ID...")
                          .Snapshot()
                          .Press(ItemRef::Id(1)));
        SigningWorkflow workflow = Workflow();
        SigningChoices choices(workflow);
        CGetSigningParamsDlg dialog(workflow, choices);
        EXPECT_TRUE(RunGetSigningParams(dialog)) << Failures();
        EXPECT_EQ(AddDigitalIDWizardRuns(), runs + 1);
        ASSERT_EQ(dialog.Cards().size(), 1u);
        const HxUtil::CMemBlob shown = dialog.Cards().front().id.certificate.getEncoded();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.Data()), shown.Size()),
                  c.adds ? other : before);
        EXPECT_TRUE(dialog.Cards().front().drawer != nullptr);
        ASSERT_FALSE(ui::Snapshots().empty());
        // The text card's issuer line; the dialog's own line is not shown beside it.
        EXPECT_NE(ui::Snapshots().back().svg.find(">Issued by:<"), std::string::npos);
        EXPECT_EQ(ui::Snapshots().back().svg.find("Issued by: "), std::string::npos);
        certificates->PutBinary("0", before.data(), static_cast<int32_t>(before.size()));
    }
    SetAddDigitalIDWizard(nullptr);
}

// Without any ID the list keeps its two commands, and both the list and OK are disabled.
TEST_F(SigningDialog, WithoutAnIDOnlyTheListsCommandsAreLeft) {
    certificates->RemoveKey("0");
    const std::string rows = Path("id_N.txt");
    ui::SetScript(ui::Script()
                      .Dialog(kSigning)
                      .Dump(ItemRef::Code("id_N"), rows)
                      .Snapshot()
                      .Press(ItemRef::Id(2)));
    const size_t shots = ui::Snapshots().size();
    SigningWorkflow workflow = Workflow();
    SigningChoices choices(workflow);
    CGetSigningParamsDlg dialog(workflow, choices);
    EXPECT_FALSE(RunGetSigningParams(dialog)) << Failures();
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(dialog.Cards().empty());
    const std::string listed = ReadFile(rows);
    EXPECT_NE(listed.find("Refresh the ID List"), std::string::npos) << listed;
    EXPECT_NE(listed.find("New ID..."), std::string::npos) << listed;
    ASSERT_GT(ui::Snapshots().size(), shots);
    const std::string& svg = ui::Snapshots()[shots].svg;
    const auto disabled = [&](const std::string& id) {
        const size_t at = svg.find("data-id=\"" + id + "\"");
        return at != std::string::npos &&
               svg.substr(at, svg.find('>', at) - at).find("data-disabled") != std::string::npos;
    };
    EXPECT_TRUE(disabled("&apos;id_N&apos;"));
    EXPECT_TRUE(disabled("1")) << "OK";
}

} // namespace

namespace {

// A commit that fails is reported and the dialog closes with OK all the same, but the signing
// dialog's run answers 0, so nothing is signed with the choices half written (here the
// request's output cabinet is gone when the location is written).
TEST_F(SigningDialog, AFailingCommitClosesTheDialogAndConfirmsNothing) {
    Prefs().PutBool("RizOre:AllowOtherInfoWhenSigning", true);
    ui::SetScript(ui::Script()
                      .Dialog(kSigning)
                      .Type(ItemRef::Code("oiLo"), "Porto")
                      .Press(ItemRef::Id(1))
                      .Alert("The viewer reported an error.")
                      .Button(1));
    SigningWorkflow workflow = Workflow();
    request.properties = reinterpret_cast<TarvCab>(uintptr_t{0x5151});
    EXPECT_EQ(SigningDialogsOfThisPlugin().RunSigningWorkflow(workflow), 0);
    // No step was left over: the dialog closed on OK, after the report.
    EXPECT_TRUE(ui::Failures().empty()) << Failures();
    Prefs().PutBool("RizOre:AllowOtherInfoWhenSigning", false);
}

} // namespace

#include "TelvorTestSupport.h"

#include "HostTestRecords.h"
#include "HostTestViewer.h"

namespace {

// A certification whose request still carries no permission after the signing step: the
// signature layer asks the permission dialog once, and the signed file carries the /DocMDP
// permission chosen there (pikepdf reads it).
struct SignedWithoutAPermission : ISigningDialogs {
    int32_t RunSigningWorkflow(SigningWorkflow&) override { return 1; }
    int32_t RunMDPSetting(TarvQelObj field, int32_t& level) override {
        ++asked;
        return SigningDialogsOfThisPlugin().RunMDPSetting(field, level);
    }
    int asked = 0;
};

class CertifiedInTheHost : public sigtest::ScriptOptionsTest {
protected:
    void SetUp() override {
        ScriptOptionsTest::SetUp();
        ResetToolkitSuites();
        ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        ScriptOptionsTest::TearDown();
    }
};

TEST_F(CertifiedInTheHost, AnOpenPermissionIsAskedOnceAndSigned) {
    struct Case {
        const char* entry; // chosen in 'ch_N', none: the dialog's default
        const char* docmdp;
    };
    for (const Case& c : {Case{"No changes allowed", "1"}, Case{nullptr, "2"}}) {
        SCOPED_TRACE(c.entry ? c.entry : "the default");
        SignedWithoutAPermission dialogs;
        ISigningDialogs* before = SetSigningDialogs(&dialogs);
        ui::Script script;
        script.Dialog("rtkGetMDPSetting").Snapshot();
        if (c.entry) script.Select(ItemRef::Code("ch_N"), c.entry);
        script.Press(ItemRef::Id(1));
        script.Alert("was signed", true).Button(1);
        ui::SetScript(script);
        const size_t shots = ui::Snapshots().size();
        const std::string path = Copy("form.pdf", "certified.pdf");
        CPDDoc doc = Open(path);
        tarv::host::sig::FieldSignRequest r;
        r.field = "Sig1";
        r.scriptOptions = options_->Cab();
        r.interactive = true;
        r.certify = true;
        r.permission = -1;
        const auto out = tarv::host::sig::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
        Close(doc);
        SetSigningDialogs(before);
        EXPECT_TRUE(out.replaced) << out.errorText;
        EXPECT_EQ(dialogs.asked, 1);
        EXPECT_EQ(ui::Snapshots().size() - shots, 1u) << "the permission dialog once";
        EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
        const auto read = Shell(
            "/usr/bin/python3 -c 'import pikepdf, sys\n"
            "p = pikepdf.open(sys.argv[1])\n"
            "r = [x for x in p.Root.Perms.DocMDP.Reference if x.TransformMethod == \"/DocMDP\"]\n"
            "print(int(r[0].TransformParams.P))' '" + path + "' 2>&1");
        EXPECT_EQ(read.out, std::string(c.docmdp) + "\n");
        ExpectQpdfCheck(path);
    }
}

// Another handler whose signer waits for a password log-in (the host's sibling handler over a
// PKCS#12 file of the test signer): the signing dialog asks for the password (a refused one is
// asked again), the handler's password callback gets what was typed under "password" in a
// cabinet of its own, the signature layer's log-in after the dialog hands it no cabinet, and
// the document is signed.
TEST_F(CertifiedInTheHost, AnotherHandlersSignerLogsInWithThePasswordTypedInTheDialog) {
    const std::string right = "typed p\xC3\xA4ss";
    const std::string p12 = Path("sibling.p12");
    const auto made = Shell("openssl pkcs12 -export -certpbe NONE -in " +
                            Quote((DataDir() / "signer.pem").string()) + " -inkey " +
                            Quote((DataDir() / "signer.key.pem").string()) + " -passout " +
                            Quote("pass:" + right) + " -out " + Quote(p12));
    ASSERT_EQ(made.status, 0) << made.out;
    tarv::host::sig::SiblingHandler sibling;
    std::string why;
    ASSERT_TRUE(sibling.UseID(ReadFile(p12), why)) << why;
    ASSERT_TRUE(RegisterSecurityHandler(2, &sibling.Record()));
    ASSERT_NE(sibling.SignatureRecord(), nullptr);
    ISigningDialogs* before = SetSigningDialogs(&SigningDialogsOfThisPlugin());
    ui::Script script;
    script.Alert("The password is not correct.").Button(1);
    script.Alert("was signed", true).Button(1);
    script.Dialog(kSigning)
        .Type(ItemRef::Code("idPW"), "wrong")
        .Press(ItemRef::Id(1))
        .Type(ItemRef::Code("idPW"), right)
        .Press(ItemRef::Id(1));
    ui::SetScript(script);
    const std::string path = Copy("form.pdf", "other-handler.pdf");
    const std::string original = ReadFile(path);
    CPDDoc doc = Open(path);
    tarv::host::sig::FieldSignRequest r;
    r.field = "Sig1";
    r.scriptOptions = options_->Cab();
    r.interactive = true;
    const auto out = tarv::host::sig::SignFieldWith(*sibling.SignatureRecord(), doc.Doc(), path, r);
    Close(doc);
    SetSigningDialogs(before);
    UnregisterSecurityHandler(&sibling.Record());
    EXPECT_TRUE(out.replaced) << out.errorText;
    EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
    const auto& calls = sibling.Logins();
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(calls[i].cabinet);
        EXPECT_EQ(calls[i].keys, 1);
        EXPECT_EQ(calls[i].flags, 0);
        EXPECT_NE(calls[i].text, nullptr);
        EXPECT_FALSE(tarv::host::text::IsText(calls[i].text)) << "the typed text is gone";
    }
    EXPECT_FALSE(calls[0].accepted) << "\"wrong\" opened the file";
    EXPECT_TRUE(calls[1].accepted) << "the typed password did not open the file";
    EXPECT_FALSE(calls[2].cabinet);
    EXPECT_EQ(calls[2].flags, 1);
    EXPECT_TRUE(calls[2].accepted);
    ExpectSignedFile(path, original);
}

} // namespace
