// The signature properties dialog over canned cabinets and a signature dictionary made for the
// case: the Summary tab's version text, the categories of the comparison, the Document tab's
// line and its modification list from a canned report of the signature plug-in or, for an XFA
// form, from canned answers of the forms layer, the action code after a re-validation that
// raised, and the certificate viewer the legal button opens.
#include "PromptTestSupport.h"
#include "CertViewerTestSupport.h"

#include "SigPropTabs.h"

#include "CQelDoc.h"
#include "Jq_PrefsImpl.h"
#include "QvkHandler/EngineGlobal.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include <RizOreDialogs/SigTexts.h>
#include "HostTestCore.h"

#include <TarvSigAppearance.h>
#include <TarvSigHostHFT.h>
#include <TarvSigProperties.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using namespace prompttest;
using ui::ItemRef;

namespace {

std::string Str(const char* name) {
    return SigDialogUtf8(SigDialogString(name));
}

std::string Utf8(const CHxText& t) {
    int32_t n = 0;
    const char* bytes = t.Text() ? t.GetBytesRef(&n, TextEncoding::Viewer8Bit) : nullptr;
    return bytes && n > 0 ? std::string(bytes, static_cast<size_t>(n)) : "";
}

std::string Slurp(const std::string& path) {
    return sigtest::ReadFile(path);
}

class SigPropDialog : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        doc = Open(Copy((sigtest::DataDir() / "form.pdf").string(), "doc.pdf"));
        qel = CQelDoc(doc.GetQelDoc());
    }
    // A dictionary of name entries and, under /Prop_Build /App, the build entries.
    CQelObj SigDict(const char* filter, const char* app, int32_t r, const char* rex,
                    bool preRelease) {
        CQelObj d = qel.NewDict(4, false);
        if (filter) d.DictPut(QelAtom("Filter"), qel.NewName(QelAtom(filter), false));
        CQelObj build = qel.NewDict(2, false), appDict = qel.NewDict(3, false);
        if (app) appDict.DictPut(QelAtom("Name"), qel.NewName(QelAtom(app), false));
        if (r >= 0) appDict.DictPut(QelAtom("R"), qel.NewInteger(r, false));
        if (rex) appDict.DictPut(QelAtom("REx"), qel.NewString(rex, false, false));
        build.DictPut(QelAtom("App"), appDict);
        if (preRelease) {
            CQelObj filterDict = qel.NewDict(1, false);
            filterDict.DictPut(QelAtom("PreRelease"), qel.NewBoolean(true, false));
            build.DictPut(QelAtom("Filter"), filterDict);
        }
        d.DictPut(QelAtom("Prop_Build"), build);
        return d;
    }
    CHxCab State(int32_t modState, int32_t modIconState) {
        CHxCab s;
        s.EnsureCab();
        s.PutInt("ORVQ:sigIconState", 5);
        s.PutInt("ORVQ:modState", modState);
        s.PutInt("ORVQ:modIconState", modIconState);
        return s;
    }
    std::unique_ptr<SigPropDialogImpl> Dialog(CQelObj sigDict, CHxCab state, bool inDocument) {
        return std::make_unique<SigPropDialogImpl>(
            StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"), inDocument ? doc.Doc() : nullptr,
            inDocument ? Field(doc, "Sig1") : CQelObj(), sigDict, state, CHxCab(), CHxCab(),
            CHxCab(), nullptr, 0, 1, 0x3F);
    }

    CPDDoc doc;
    CQelDoc qel;
};

TEST_F(SigPropDialog, TheVersionTextNamesTheProducerAndItsRelease) {
    const int32_t r7_2 = 7 << 16 | 2, r7_3 = 7 << 16 | 3, r8_0 = 8 << 16, r8_1 = 8 << 16 | 1;
    struct Case {
        const char* what;
        const char* filter;
        const char* app;
        int32_t r;
        const char* rex;
        bool beta;
        std::string want;
    } cases[] = {
        {"7.0.2", "Orvane.Qvkline", "Velmora", r7_2, nullptr, false, "Orvane Tarvix 7.0.2"},
        {"7 and another minor", "Orvane.Qvkline", "Velmora", r7_3, nullptr, false,
         "Orvane Tarvix 7.(" + std::to_string(r7_3) + ")"},
        {"8.0", "Orvane.QvkMS", "Pernot", r8_0, nullptr, false, "Orvane Pernot 8.0"},
        {"8 and a minor", "Orvane.Qvkline", "Orvane PDF Library", r8_1, nullptr, false,
         "Orvane Server 8(" + std::to_string(r8_1) + ")"},
        {"REx wins over R", "Orvane.Qvkline", "Tarvix", r8_1, "5.0.0", false, "Tarvix 5.0.0"},
        {"another handler, pre-release", "Orvane.RizOre", nullptr, -1, nullptr, true,
         "Orvane.RizOre beta"},
        {"no application", "Orvane.Qvkline", nullptr, -1, nullptr, false, "Orvane Tarvix"},
        {"no filter", nullptr, "Velmora", r7_2, nullptr, true, Str("IDS_NOT_AVAILABLE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Dialog(SigDict(c.filter, c.app, c.r, c.rex, c.beta), State(1, 1), false);
        CSummaryTab summary(d.get(), 0);
        EXPECT_EQ(Utf8(summary.GetVersionText()), c.want);
    }
}

TEST_F(SigPropDialog, ComparisonsFallIntoTheirCategoriesAndUnknownStatesAreUnknown) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {5, 0},  {6, 1},  {7, 3},  {10, 3},
                                                 {11, 2}, {13, 2}, {14, 4}, {17, 4}, {18, 2},
                                                 {19, 3}, {20, 3}, {21, 0}, {-1, 0}};
    for (auto& [state, category] : cases)
        EXPECT_EQ(SigPropModCategory(state), category) << state;
}

TEST_F(SigPropDialog, TheDocumentTabsLineFollowsTheModificationIconState) {
    struct Case {
        int32_t iconState;
        bool line;
        const char* icon;
    } cases[] = {{0, true, "A_Alert2_Sm_N.png"},
                 {6, true, "A_SecurityValid_form_modified_16x16_N.png"},
                 {14, true, "A_Alert2_Sm_N.png"},
                 {15, false, nullptr},
                 {-1, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iconState);
        auto d = Dialog(SigDict(nullptr, nullptr, -1, nullptr, false), State(1, c.iconState), true);
        CDataTab data(d.get(), 0);
        const char* icon = nullptr;
        CHxText text;
        EXPECT_EQ(data.GetSummaryLine(icon, text), c.line);
        if (c.line) {
            EXPECT_STREQ(icon, c.icon);
            std::string want = Str("IDS_SigValModPropUnknown");
            want.replace(want.find("%sDATA%"), 7, Str("IDS_Document"));
            EXPECT_EQ(Utf8(text), want);
        }
    }
}

// A canned report: Alpha and Beta changed (Beta on three pages), Gamma added on no page (-1:
// its line names no page), a changed page whose annotations alone changed, and a record of a
// kind the list does not know.
TarvText gNames[3];
TarvModOccurrence gAlpha[] = {{kTarvModChanged, 0}};
TarvModOccurrence gBeta[] = {{kTarvModChanged, 1}, {kTarvModChanged, 2}, {kTarvModChanged, 3}};
TarvModOccurrence gGamma[] = {{kTarvModAdded, -1}};
TarvModField gFields[3];
TarvModPage gPages[] = {{1, kTarvModChanged, 0}, {0, 7, 0}};
int gReports = 0;

void CannedReport(TarvPDDoc, TarvQelObj, TarvModReport* r, TarvModReportMore* more);

// The host of this test answers with the canned report; its names are made anew in that host
// (those of an earlier test went with its host).
void UseCannedReport() {
    tarv::host::Host::Get().Define<&CannedReport>("TelvorPrivHFT", TarvSigProperties::kModificationReport);
    std::fill(std::begin(gNames), std::end(gNames), nullptr);
    gReports = 0;
}

void CannedReport(TarvPDDoc, TarvQelObj, TarvModReport* r, TarvModReportMore* more) {
    ++gReports;
    for (int i = 0; i < 3; ++i)
        if (!gNames[i]) {
            CHxText t(i == 0 ? "Alpha" : i == 1 ? "Beta" : "Gamma", TextEncoding::Viewer8Bit);
            gNames[i] = t.Handover();
        }
    gFields[0] = {1, gNames[0], gAlpha};
    gFields[1] = {3, gNames[1], gBeta};
    gFields[2] = {1, gNames[2], gGamma};
    r->fieldCount = 3;
    r->fields = gFields;
    r->pageCount = 2;
    r->pages = gPages;
    more->otherChanges = 0;
}

TEST_F(SigPropDialog, TheListShowsTheCannedReportOnceAPressAndUnknownRecordsAsOtherChanges) {
    UseCannedReport();
    const std::string rows = Path("rows.txt"), again = Path("again.txt");
    ui::SetScript(ui::Script()
                      .Dialog("rtkMultiPanelDlg")
                      .TabIndex(ItemRef::Code("Tabs"), 1)
                      .Press(ItemRef::Code("b3Cl"))
                      .Dump(ItemRef::Code("l3De"), rows)
                      .Press(ItemRef::Code("b3Cl"))
                      .Dump(ItemRef::Code("l3De"), again)
                      .Press(ItemRef::Id(2)));
    CHxCab state = State(14, 3);
    state.PutBool("auth", false);
    const int32_t result = SigPropDialogImpl::Run(
        StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"), doc.Doc(), Field(doc, "Sig1"),
        CQelObj(), state, CHxCab(), CHxCab(), CHxCab(), nullptr, 0, 1, 0x3F);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(gReports, 2);
    auto line = [](const char* name, const char* token, const std::string& value) {
        std::string t = Str(name);
        t.replace(t.find(token), std::string(token).size(), value);
        return t;
    };
    std::string want = "0\t" + line("IDS_TABBEDSIGPROP_MDP_MISCCHANGES", "%d", "1") + "\n";
    want += "0\t" + line("IDS_TABBEDSIGPROP_MDP_FIELDSADDED", "%d", "1") + "\n";
    want += "1\t" + line("IDS_TABBEDSIGPROP_MDP_FIELD", "%NAME%", "Gamma") + "\n";
    want += "0\t" + line("IDS_TABBEDSIGPROP_MDP_FIELDSMODIFIED", "%d", "2") + "\n";
    want += "1\tAlpha on page 1\n1\tBeta on page 2\n";
    EXPECT_EQ(Slurp(rows), want);
    EXPECT_EQ(Slurp(again), want);
}

} // namespace

namespace {

TEST_F(SigPropDialog, TheCallbackWritesTheActionOfHowTheDialogEnded) {
    // Sig1 signed: the signature covers a byte range, so its revision can be viewed.
    CPDDoc signedDoc =
        Open(Copy((sigtest::DataDir() / "cert-p1.pdf").string(), "signed.pdf"));
    struct Case {
        const char* what;
        int32_t modeIn;
        uint32_t noRevalidate;
        std::function<void(ui::Script&)> actions;
        int32_t modeOut;
        bool reported; // a failure was shown to the user
        bool scriptFails;
    } cases[] = {
        {"closed", 0, 0, [](ui::Script& s) { s.Press(ItemRef::Id(2)); }, 0, false, false},
        {"the signed version", 0, 0,
         [](ui::Script& s) { s.TabIndex(ItemRef::Code("Tabs"), 1).Press(ItemRef::Code("b3Rv")); },
         3, false, false},
        // Without a handler record the signature plug-in cannot validate again: it raises, the
        // failure is told and nothing is said to have been validated.
        {"a re-validation that raised", 0, 0, [](ui::Script& s) { s.Press(ItemRef::Id(1)); }, 0,
         true, false},
        {"the legal notice first", 2, 0,
         [](ui::Script& s) { s.Dump(ItemRef::Code("s6Di"), "").Press(ItemRef::Id(2)); }, 0, false,
         false},
        {"no re-validation", 0, 1, [](ui::Script& s) { s.Press(ItemRef::Id(1)); }, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Script s;
        s.Dialog("rtkMultiPanelDlg");
        c.actions(s);
        for (auto& a : s.dialogs.back().actions)
            if (a.kind == ui::UserAction::Kind::Dump) a.text = Path("legal.txt");
        s.Alert("reported an error", true).Button(1);
        ui::SetScript(s);
        const size_t failures = ui::Failures().size(), errors = ui::Alerts().size();
        CHxCab state = State(7, 5);
        TarvSigSummaryRec summary{};
        summary.size = sizeof summary;
        summary.document = signedDoc.Doc();
        summary.field = Field(signedDoc, "Sig1").Value();
        PropertiesRequest request{};
        request.size = sizeof request;
        request.sigInfo = state.Cab();
        request.reserved5 = c.noRevalidate;
        request.mode = c.modeIn;
        request.two = 1;
        request.document = reinterpret_cast<SignTargetRecord*>(&summary);
        ShowSigPropDialog(&request);
        EXPECT_EQ(request.mode, c.modeOut);
        EXPECT_EQ(ui::Alerts().size() > errors, c.reported);
        EXPECT_EQ(ui::Failures().size() > failures, c.scriptFails) << Failures();
    }
    EXPECT_NE(Slurp(Path("legal.txt")).find(Str("IDS_TABBEDSIGPROP_LEGAL_DOCUMENT")),
              std::string::npos);
}

} // namespace

namespace {

TEST_F(SigPropDialog, AnUnknownComparisonAtLevelOneStillLetsTheListBeComputed) {
    // cert-p1.pdf is certified at level 1.
    CPDDoc certified = Open(Copy((sigtest::DataDir() / "cert-p1.pdf").string(), "cert.pdf"));
    UseCannedReport();
    struct Case {
        const char* what;
        int32_t modState;
        bool computable;
        const char* first; // the list's row before a press
    } cases[] = {
        {"category 0 (unknown)", 3, true, "IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"},
        {"category 3 (no changes)", 8, false, "IDS_TABBEDSIGPROP_MDP_NOCHANGES"},
        {"category 4 (changes)", 15, true, "IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"},
        {"a state outside the table", 42, true, "IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string rows = Path("first.txt");
        ui::SetScript(ui::Script()
                          .Dialog("rtkMultiPanelDlg")
                          .TabIndex(ItemRef::Code("Tabs"), 1)
                          .Dump(ItemRef::Code("l3De"), rows)
                          .Press(ItemRef::Code("b3Cl"))
                          .Press(ItemRef::Id(2)));
        const size_t failures = ui::Failures().size();
        SigPropDialogImpl::Run(StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"), certified.Doc(),
                               Field(certified, "Sig1"), CQelObj(), State(c.modState, 5),
                               CHxCab(), CHxCab(), CHxCab(), nullptr, 0, 1, 0x3F);
        EXPECT_EQ(Slurp(rows), "0\t" + Str(c.first) + "\n");
        // Pressing a disabled "b3Cl" is a failure of the scripted user.
        EXPECT_EQ(ui::Failures().size() == failures, c.computable) << Failures();
    }
}

TEST_F(SigPropDialog, AFailureWhileATabFillsIsReportedAndTheDialogStaysOpen) {
    tarv::host::Host::Get().FailEntry("TelvorPrivHFT", TarvSigProperties::kHasDocumentDigest,
                                      0x40000001);
    ui::SetScript(ui::Script()
                      .Dialog("rtkMultiPanelDlg")
                      .TabIndex(ItemRef::Code("Tabs"), 1)
                      .TabIndex(ItemRef::Code("Tabs"), 0)
                      .Press(ItemRef::Id(2))
                      .Alert("reported an error", true)
                      .Button(1));
    const size_t alerts = ui::Alerts().size();
    SigPropDialogImpl::Run(StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"), doc.Doc(),
                           Field(doc, "Sig1"), CQelObj(), State(1, 1), CHxCab(), CHxCab(),
                           CHxCab(), nullptr, 0, 1, 0x3F);
    EXPECT_EQ(ui::Alerts().size(), alerts + 1);
    EXPECT_EQ(Failures(), "");
}

} // namespace

namespace {

// The XFA forms layer and the signature plug-in's XFA answers, canned per case.
int32_t gCompareAnswer = 0;   // "XFA" 50: 0 when it filled the cabinet
bool gFormData = true;        // "TelvorPrivHFT" 49 hands out the signed form data
bool gReportAttachment = false;
int gXFACompares = 0;
char gSignedData = 0;

int32_t XFAPresentCanned() { return 1; }
TarvBool32 IsTemplateCanned(TarvPDDoc) { return 1; }
TarvBool32 NoFormData(TarvPDDoc) { return 0; }
void* SignedFormDataCanned(TarvPDDoc, TarvQelObj) { return gFormData ? &gSignedData : nullptr; }
TarvBool32 NotChanged(TarvPDDoc, TarvQelObj) { return 0; }

// Fills "Field:Modify" (A and B on page 1), "Field:Fill" (name on no page), two created pages
// and one other change.
int32_t CompareCanned(TarvPDDoc, void* signedData, int32_t mode, TarvCab out) {
    ++gXFACompares;
    if (signedData != &gSignedData || mode != 1) return 1;
    if (gCompareAnswer != 0) return gCompareAnswer;
    CHxCab cab = CHxCab::Borrow(out);
    auto put = [&](const char* key, std::vector<std::pair<const char*, std::vector<const char*>>> subs) {
        CHxCab outer;
        outer.EnsureCab();
        for (auto& [k, names] : subs) {
            CHxCab inner;
            inner.EnsureCab();
            for (const char* n : names) inner.PutBool(n, true);
            outer.PutCab(k, inner.Handover());
        }
        cab.PutCab(key, outer.Handover());
    };
    put("Field:Modify", {{"0", {"A", "B"}}});
    put("Field:Fill", {{"-1", {"", "name"}}});
    put("Page:Create", {{"0", {}}, {"1", {}}});
    put("Misc:Fill", {{"x", {}}});
    return 0;
}

TarvText gAttachmentName = nullptr;
TarvModAttachment gAttachment[1];

// No change but, when asked, one attachment added and two other changes.
void XFAReport(TarvPDDoc, TarvQelObj, TarvModReport* r, TarvModReportMore* more) {
    if (!gReportAttachment) return;
    if (!gAttachmentName) {
        CHxText t("data.xml", TextEncoding::Viewer8Bit);
        gAttachmentName = t.Handover();
    }
    gAttachment[0] = {kTarvModAdded, gAttachmentName};
    r->attachmentCount = 1;
    r->attachments = gAttachment;
    more->otherChanges = 2;
}

// The list of an XFA form: the forms layer's comparison with the report's attachments and
// other changes; without signed form data, or when the signature plug-in or the forms layer
// fails, the unknown line, never "no changes"; a detection that fails falls back to the
// ordinary report.
TEST_F(SigPropDialog, TheListOfAnXFAFormComesFromTheFormsLayer) {
    auto& host = tarv::host::Host::Get();
    host.Define<&XFAPresentCanned>("XFA", TarvSigHost::kXFAPresent);
    host.Define<&NoFormData>("XFA", TarvXFAForms::kFormData);
    host.Define<&CompareCanned>("XFA", TarvXFAForms::kCompareFormData);
    host.Define<&NotChanged>("TelvorPrivHFT", TarvSigProperties::kChangedSince);
    auto line = [](const char* name, const char* token, const std::string& value) {
        std::string t = Str(name);
        if (token) t.replace(t.find(token), std::string(token).size(), value);
        return t;
    };
    const std::string unknown = "0\t" + Str("IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN") + "\n";
    std::string full = "0\t" + line("IDS_TABBEDSIGPROP_MDP_MISCCHANGES", "%d", "3") + "\n";
    full += "0\t" + line("IDS_TABBEDSIGPROP_MDP_FILEATTACHSUMMARY", "%d", "1") + "\n";
    full += "1\t" + line("IDS_TABBEDSIGPROP_MDP_ADDEDFILEATTACH", "%s", "data.xml") + "\n";
    full += "0\t" + line("IDS_TABBEDSIGPROP_MDP_PAGESADDED", "%d", "2") + "\n";
    full += "0\t" + line("IDS_TABBEDSIGPROP_MDP_FIELDSFILLEDIN", "%d", "1") + "\n";
    full += "1\t" + line("IDS_TABBEDSIGPROP_MDP_FIELD", "%NAME%", "name") + "\n";
    full += "0\t" + line("IDS_TABBEDSIGPROP_MDP_FIELDSMODIFIED", "%d", "2") + "\n";
    full += "1\tA on page 1\n1\tB on page 1\n";
    struct Case {
        const char* what;
        bool isTemplate; // false: entry 14 raises
        bool formData;
        int32_t compare;
        bool report;     // the report's attachment and other changes
        const char* fail; // an entry of "TelvorPrivHFT" or "XFA" that raises, as "TABLE:N"
        std::string rows;
        int compares;
    } cases[] = {
        // The stand-in's own entry 49 has no form data (it stays in place for this case only).
        {"the stand-in's 49 answers 0", true, true, 0, true, nullptr, unknown, 0},
        {"compared and reported", true, true, 0, true, nullptr, full, 1},
        {"not filled, nothing reported", true, true, 1, false, nullptr,
         "0\t" + Str("IDS_TABBEDSIGPROP_MDP_NOCHANGES") + "\n", 1},
        {"not filled, the report's other changes", true, true, 1, true, nullptr,
         "0\t" + line("IDS_TABBEDSIGPROP_MDP_MISCCHANGES", "%d", "2") + "\n0\t" +
             line("IDS_TABBEDSIGPROP_MDP_FILEATTACHSUMMARY", "%d", "1") + "\n1\t" +
             line("IDS_TABBEDSIGPROP_MDP_ADDEDFILEATTACH", "%s", "data.xml") + "\n",
         1},
        {"no signed form data (49 answers 0)", true, false, 0, true, nullptr, unknown, 0},
        {"49 raises", true, true, 0, true, "TelvorPrivHFT:49", unknown, 0},
        {"the comparison raises", true, true, 0, true, "XFA:50", unknown, 0},
        {"not filled and the report raises", true, true, 1, true, "TelvorPrivHFT:15", unknown, 1},
        {"the detection raises: the ordinary report", false, true, 0, false, "XFA:14",
         "0\t" + Str("IDS_TABBEDSIGPROP_MDP_NOCHANGES") + "\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tarv::host::Host::Get().Define<&IsTemplateCanned>("XFA", TarvXFAForms::kIsFormTemplate);
        tarv::host::Host::Get().Define<&XFAReport>("TelvorPrivHFT", TarvSigProperties::kModificationReport);
        if (c.fail) {
            const std::string f = c.fail;
            const size_t colon = f.find(':');
            tarv::host::Host::Get().FailEntry(f.substr(0, colon),
                                              static_cast<unsigned>(std::stoi(f.substr(colon + 1))),
                                              0x40000001);
        }
        gFormData = c.formData;
        gCompareAnswer = c.compare;
        gReportAttachment = c.report;
        gXFACompares = 0;
        if (&c != &cases[0])
            tarv::host::Host::Get().Define<&SignedFormDataCanned>("TelvorPrivHFT",
                                                                 TarvSigProperties::kSignedFormData);
        const std::string rows = Path("xfa.txt");
        ui::SetScript(ui::Script()
                          .Dialog("rtkMultiPanelDlg")
                          .TabIndex(ItemRef::Code("Tabs"), 1)
                          .Press(ItemRef::Code("b3Cl"))
                          .Dump(ItemRef::Code("l3De"), rows)
                          .Press(ItemRef::Id(2)));
        SigPropDialogImpl::Run(StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"), doc.Doc(),
                               Field(doc, "Sig1"), CQelObj(), State(14, 3), CHxCab(), CHxCab(),
                               CHxCab(), nullptr, 0, 1, 0x3F);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(Slurp(rows), c.rows);
        EXPECT_EQ(gXFACompares, c.compares);
        if (c.fail) {
            const std::string f = c.fail;
            const size_t colon = f.find(':');
            tarv::host::Host::Get()
                .Find(f.substr(0, colon))
                ->State(static_cast<unsigned>(std::stoi(f.substr(colon + 1))))
                .failCode.reset();
        }
    }
}

} // namespace

namespace {

class SigPropLegalViewer : public SigPropDialog {
protected:
    void TearDown() override {
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        SigPropDialog::TearDown();
    }
};

// Without a verification session the legal button shows the certificates cabinet's "0" in the
// viewer, on its Legal Notice page, its chain built over the cabinet's other certificates.
TEST_F(SigPropLegalViewer, TheLegalButtonOpensTheViewerOnItsLegalPageOverTheCabinet) {
    CHxCab certificates;
    certificates.EnsureCab();
    certificates.PutBinary("0", viewertest::Der("v1.pem"));
    certificates.PutBinary("1", viewertest::Der("ca.pem"));
    ui::SetScript(ui::Script()
                      .Dialog("rtkMultiPanelDlg")
                      .Tab(ItemRef::Code("Tabs"), Str("IDS_TABBEDSIGPROP_LEGAL_HEADER"))
                      .Press(ItemRef::Code("b6Lg"))
                      .Press(ItemRef::Id(2))
                      .Dialog(viewertest::kViewer)
                      .Snapshot()
                      .Press(ItemRef::Id(2)));
    SigPropDialogImpl::Run(StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"), nullptr, CQelObj(),
                           CQelObj(), State(7, 5), CHxCab(), CHxCab(), certificates, nullptr, 0,
                           1, 0x3F);
    EXPECT_EQ(Failures(), "");
    ASSERT_FALSE(ui::Snapshots().empty());
    const std::string& svg = ui::Snapshots().back().svg;
    const std::string legal = "class=\"tab\" data-title=\"" +
                              viewertest::S("IDS_CV_CERT_LEGAL_TAB") + "\" data-selected=\"1\"";
    EXPECT_NE(svg.find(legal), std::string::npos) << svg;
    const std::string chain = ShownText(svg, "l1Ch");
    EXPECT_NE(chain.find("Viewer Root"), std::string::npos) << chain;
}

} // namespace
