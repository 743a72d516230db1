// The appearance refresh: which drawing a widget gets for its state, the document's flags and
// changed mark left as they were by validation and put to unchanged after signing, the
// operation bracket of the handler, the signature plug-in's notice, the registry of documents
// and widgets, shared XObjects and the built-in logo.  The field and widget wrappers are a
// double that draws a real layered appearance into the widget.
#include "AppearanceSupport.h"

#include "RizOre/Callbacks/SigDocRecords.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/SigDict/SigInfo.h"
#include "RizOre/State/CRizOreGlobal.h"

#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestViewer.h"

#include <TarvTelvorHFT.h>

#include <sstream>

namespace {

using namespace aptest;

struct Log {
    std::vector<std::string> calls;
    int32_t digest = 0;
    bool empty = false;
    int32_t validity = 1;
    DSSigCabinets cabs;
    std::vector<std::pair<int32_t, const TarvSecurityHandlerRec*>> options;
};

// The wrappers: drawing builds a widget appearance of sub-forms and puts it into the widget,
// a change of the document as real drawing makes.
class WidgetDouble : public IDSSigWidget {
public:
    WidgetDouble(Log& log, CQelObj widget) : log_(log), widget_(widget) {}
    void Reload(bool v) override { log_.calls.push_back(v ? "reload+value" : "reload"); }
    CQelObj NormalAppearance() override {
        CQelObj ap = widget_.DictGet(QelAtom("AP"));
        return ap.GetType() == 6 ? ap.DictGet(QelAtom("N")) : CQelObj();
    }
    // The log's digest as a signature information holds it (none at all while empty).
    bool SigInfoUnvalidated() override {
        SigInfo info;
        if (!log_.empty) info.PutInt("digest", log_.digest);
        return SigInfo_IsUnvalidated(info);
    }
    int32_t Validity() override { return log_.validity; }
    void DrawUnsigned() override { Draw("unsigned"); }
    void DrawStatus(const TarvSecurityHandlerRec*) override { Draw("status"); }
    void SetSigned() override { log_.calls.push_back("signed"); }
    void ResetSigInfo() override { log_.calls.push_back("reset"); }
    void RebuildStatusTexts() override { log_.calls.push_back("texts"); }
    void WriteWidgetState(const TarvSecurityHandlerRec*) override { log_.calls.push_back("state"); }
    void SetUserAsked(bool u) override { log_.calls.push_back(u ? "asked" : "not asked"); }
    void Validate(const TarvSecurityHandlerRec*, void*) override {
        log_.calls.push_back("validate");
        log_.digest = 1;
    }
    void RecheckModified() override { log_.calls.push_back("recheck"); }
    void ForgetCachedState() override { log_.calls.push_back("forget"); }
    void ReleaseReferences() override { log_.calls.push_back("release"); }
    void SetErrorText(const CHxText&) override { log_.calls.push_back("error"); }
    void ClearErrorText() override { log_.calls.push_back("no error"); }
    DSSigCabinets Cabinets() override { return log_.cabs; }
    void ApplyFieldOption(int32_t option, const TarvSecurityHandlerRec* h) override {
        log_.options.emplace_back(option, h);
    }

private:
    void Draw(const char* what) {
        log_.calls.push_back(what);
        CQelDoc qel(widget_);
        TarvQelObj null = qel.NewNull().Value();
        TarvQelObj layers[4] = {null, null, null, null};
        uint16_t flags[4] = {1, 1, 1, 1};
        CQelObj ap(HostEntry<TarvTelvorAP::BuildWidgetAppearanceProc>(
            gTelvorHFT, TarvTelvorAP::kBuildWidgetAppearance)(qel.Doc(), layers, nullptr, 4, 0,
                                                              nullptr, null, 100 * kAPFixedOne,
                                                              30 * kAPFixedOne, flags));
        CQelObj d = qel.NewDict(1, false);
        d.DictPut(QelAtom("N"), ap);
        widget_.DictPut(QelAtom("AP"), d);
    }
    Log& log_;
    CQelObj widget_;
};

struct Operations {
    std::vector<int32_t> calls; // begun (positive) and ended (negative)
    int32_t answer = 1;
};
Operations* gOps = nullptr;
extern "C" int32_t Begin(void*, void*, int32_t op, uintptr_t, uintptr_t, uint16_t) {
    gOps->calls.push_back(op);
    return gOps->answer;
}
extern "C" void End(void*, int32_t op) {
    gOps->calls.push_back(-op);
}
extern "C" TarvText Text(void*, const char* name, int32_t code) {
    std::string s = std::string(name) + " " + std::to_string(code);
    return CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8).Text()
               ? HostEntry<TarvHxText::DupProc>(gHxExtraHFT, TarvHxText::kDup)(
                     CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8).Text())
               : nullptr;
}

class APRefresh : public APTest {
protected:
    void SetUp() override {
        APTest::SetUp();
        gOps = &ops;
        SetDSSigWidgetFactory([this](TarvPDDoc, CQelObj, CQelObj w) {
            return std::make_unique<WidgetDouble>(log, w);
        });
        rec.size = sizeof rec;
        rec.engine = &engine;
        rec.selectCredential = HostCallback(reinterpret_cast<TarvProc>(&Begin));
        rec.performOperation = HostCallback(reinterpret_cast<TarvProc>(&End));
        rec.getTextProperty = HostCallback(reinterpret_cast<TarvProc>(&Text));
        // A saved document with one widget, opened again: no changes yet.
        MakeWidgetDoc(200, 100, 20, 20, 120, 50);
        path = Path("signed.pdf");
        pd.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
        pd.Close();
        pd = OpenDocument(path);
        qel = CQelDoc(pd.GetQelDoc());
        widget = qel.GetRoot().DictGet(QelAtom("AcroForm")).DictGet(QelAtom("Fields")).ArrayGet(0);
        bytes = ReadFile(path);
    }
    void TearDown() override {
        while (!DSSigRegistry().docs.empty())
            DSRemoveDoc(DSSigRegistry().docs.front()->doc);
        SetDSSigWidgetFactory(nullptr);
        gOps = nullptr;
        APTest::TearDown();
    }
    bool QelDirty() {
        return HostEntry<TarvQel::IsDirtyProc>(gQelHFT, TarvQel::kIsDirty)(qel.Doc()) != 0;
    }
    uint64_t Notices() {
        return tarv::host::Host::Get().CallCount("TelvorHFT", TarvTelvorAP::kDocumentNotice);
    }
    CDSSig* Sig() {
        return RefreshSigAppearanceForStatus(pd.Doc(), widget, widget, &rec, &engine, true);
    }

    Log log;
    Operations ops;
    int engine = 0;
    TarvSecurityHandlerRec rec{};
    std::string path, bytes;
};

// Validation redraws the status and leaves a document without changes without changes, so
// closing it writes nothing; a document changed before stays changed.
TEST_F(APRefresh, ValidationLeavesTheDocumentsFlagsAsTheyWere) {
    uint32_t before = pd.GetFlags();
    ASSERT_EQ(before & kTarvPDDocNeedsSave, 0u);
    uint64_t notices = Notices();
    unsigned busy = tarv::host::view::BusyCursorStarts();
    int32_t result = -1;
    Sig()->Validate(true, &result);
    EXPECT_EQ(tarv::host::view::BusyCursorStarts(), busy + 1);
    EXPECT_FALSE(tarv::host::view::BusyCursorOn());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"reset", "no error", "asked", "reload",
                                                   "validate", "texts", "state", "status"}));
    EXPECT_EQ(ops.calls, (std::vector<int32_t>{2, -2}));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pd.GetFlags(), before);
    EXPECT_FALSE(QelDirty());
    EXPECT_EQ(Notices(), notices + 1);
    EXPECT_EQ(Sig()->Widget().NormalAppearance().GetType(), 8); // it was redrawn
    pd.Close();
    pd = CPDDoc();
    EXPECT_EQ(ReadFile(path), bytes);

    // A document with changes keeps them.
    pd = OpenDocument(path);
    qel = CQelDoc(pd.GetQelDoc());
    widget = qel.GetRoot().DictGet(QelAtom("AcroForm")).DictGet(QelAtom("Fields")).ArrayGet(0);
    widget.DictPut(QelAtom("TU"), qel.NewString("changed", 7, false, false));
    pd.SetFlags(pd.GetFlags() | kTarvPDDocNeedsSave);
    Sig()->Validate(false, nullptr);
    EXPECT_TRUE(pd.GetFlags() & kTarvPDDocNeedsSave);
    EXPECT_TRUE(QelDirty());
}

TEST_F(APRefresh, AfterSigningTheDocumentNeedsNoSave) {
    pd.SetFlags(pd.GetFlags() | kTarvPDDocNeedsSave | kTarvPDDocFullSave);
    uint64_t notices = Notices();
    Sig()->AfterSign();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"signed", "texts", "state", "reload",
                                                   "unsigned"})); // no digest status yet
    EXPECT_EQ(pd.GetFlags() & (kTarvPDDocNeedsSave | kTarvPDDocFullSave), 0u);
    EXPECT_FALSE(QelDirty());
    EXPECT_EQ(Notices(), notices + 1);
}

// The drawing for the state: unsigned without a digest status in 1 to 7 or while cleared;
// a widget whose appearance lacks the layer n1 or n3 keeps it.
TEST_F(APRefresh, UpdateChoosesTheDrawingForTheState) {
    CDSSig* s = Sig();
    struct Case {
        int32_t digest;
        bool empty;
        const char* drawn;
    } cases[] = {{0, false, "unsigned"}, {1, false, "status"},    {7, false, "status"},
                 {8, false, "unsigned"}, {-1, false, "unsigned"}, {3, true, "unsigned"}};
    for (const Case& c : cases) {
        log.calls.clear();
        log.digest = c.digest;
        log.empty = c.empty;
        EXPECT_TRUE(s->UpdateAppearance());
        EXPECT_EQ(log.calls, std::vector<std::string>{c.drawn}) << c.digest;
    }
    log.digest = 2;
    log.empty = false;
    log.calls.clear();
    s->Clear();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"unsigned", "forget"}));
    s->Clear(); // already cleared: nothing
    EXPECT_EQ(log.calls.size(), 2u);
    log.calls.clear();
    s->Restore();
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"reload+value", "recheck", "texts", "state", "status"}));
    // An appearance of the widget's own: its XObjects have no n3.
    CQelObj n = s->Widget().NormalAppearance();
    CQelObj xo = n.StreamDict().DictGet(QelAtom("Resources")).DictGet(QelAtom("XObject"));
    xo.DictRemove(QelAtom("n3"));
    log.calls.clear();
    EXPECT_TRUE(s->UpdateAppearance());
    s->SetStatus(1, 0);
    s->SetStatus(5, 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"reset", "texts", "state"}));
    // Without a handler the redraw refuses.
    CDSSig bare(pd.Doc(), widget, widget, nullptr, nullptr);
    EXPECT_THROW(bare.UpdateAppearance(), HxUtil::CErr);
}

TEST_F(APRefresh, HandlerRefusingTheValidationStopsIt) {
    ops.answer = -7;
    try {
        Sig()->Validate(true, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const general_error& e) {
        EXPECT_EQ(ErrorText(e), "exception -7");
    }
    EXPECT_EQ(ops.calls, std::vector<int32_t>{2}); // not begun: not ended
    EXPECT_TRUE(log.calls.empty());
}

// What a properties callback is handed, copied while it runs.
struct PropertiesSeen {
    int calls = 0;
    void* engine = nullptr;
    PropertiesRequest request{};
    TarvSigSummaryRec summary{};
    int32_t answer = 0;
};
PropertiesSeen* gSeen = nullptr;
extern "C" int32_t APRefreshProperties(void* engine, PropertiesRequest* r) {
    ++gSeen->calls;
    gSeen->engine = engine;
    gSeen->request = *r;
    gSeen->summary = *reinterpret_cast<TarvSigSummaryRec*>(r->document);
    r->mode = gSeen->answer;
    return 1;
}

class DialogsDouble : public IDSSigDialogs {
public:
    int32_t ShowSigProperties(CDSSig& sig) override {
        shown.push_back(&sig);
        return 5;
    }
    void ShowCertificate(const HxUtil::CMemBlob& cert, TarvCab cab, int32_t index, uint32_t flags,
                         int32_t a, int32_t b, int32_t c) override {
        certificates.push_back(
            Cert{std::string(reinterpret_cast<const char*>(cert.Data()), cert.Size()), cab, index,
                 flags, a, b, c});
    }
    struct Cert {
        std::string der;
        TarvCab cab;
        int32_t index;
        uint32_t flags;
        int32_t a, b, c;
    };
    std::vector<CDSSig*> shown;
    std::vector<Cert> certificates;
};

class APProperties : public APRefresh {
protected:
    void SetUp() override {
        APRefresh::SetUp();
        gSeen = &seen;
        previous = SetDSSigDialogs(&dialogs);
        for (CHxCab* c : {&certs, &sigInfo, &state, &layer, &options})
            c->EnsureCab();
        certs.PutBinary("0", "signer DER", 10);
        log.cabs.certificates = certs.Cab();
        log.cabs.sigInfo = sigInfo.Cab();
        log.cabs.widgetState = state.Cab();
        log.cabs.layerState = layer.Cab();
        log.cabs.apOptions = options.Cab();
        // A rectangle given right to left and bottom to top: the spans are positive.
        log.cabs.rect = {120 * kAPFixedOne, 20 * kAPFixedOne, 20 * kAPFixedOne, 50 * kAPFixedOne};
    }
    void TearDown() override {
        SetDSSigDialogs(previous);
        gSeen = nullptr;
        for (CHxCab* c : {&certs, &sigInfo, &state, &layer, &options})
            c->Release();
        APRefresh::TearDown();
    }
    PropertiesSeen seen;
    DialogsDouble dialogs;
    IDSSigDialogs* previous = nullptr;
    // Made once the host is up.
    CHxCab certs{TarvCab{}}, sigInfo{TarvCab{}}, state{TarvCab{}}, layer{TarvCab{}},
        options{TarvCab{}};
};

// The handler's properties callback gets the summary and the request with both cabinets, the
// mode and the caller's value; its answer goes back.
TEST_F(APProperties, HandlerCallbackGetsTheWidgetsSummary) {
    rec.showSignatureProperties = HostCallback(reinterpret_cast<TarvProc>(&APRefreshProperties));
    seen.answer = 9;
    int32_t value = 2;
    Sig()->ShowProperties(&value, 3);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(seen.engine, &engine);
    const PropertiesRequest& r = seen.request;
    EXPECT_EQ(r.size, sizeof(PropertiesRequest));
    EXPECT_EQ(r.certificates, certs.Cab());
    EXPECT_EQ(r.sigInfo, sigInfo.Cab());
    EXPECT_EQ(r.reserved2 | r.reserved3, 0u);
    EXPECT_EQ(r.reserved5, 3u); // the mode
    EXPECT_EQ(r.mode, 2);       // the caller's value, in
    EXPECT_EQ(r.two, 1);        // the version
    EXPECT_EQ(r.valueTexts, state.Cab());
    EXPECT_EQ(r.properties, layer.Cab());
    const TarvSigSummaryRec& s = seen.summary;
    EXPECT_EQ(s.size, sizeof(TarvSigSummaryRec));
    EXPECT_EQ(s.document, pd.Doc());
    EXPECT_TRUE(CQelObj(s.field).IsEqual(widget));
    EXPECT_TRUE(CQelObj(s.widget).IsEqual(widget));
    EXPECT_EQ(s.width, 100 * kAPFixedOne);
    EXPECT_EQ(s.height, 30 * kAPFixedOne);
    EXPECT_EQ(s.apOptions, options.Cab());
    EXPECT_EQ(s.reserved, 0u);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(dialogs.certificates.empty());
    // Without a value the callback gets 0 and nothing is written back.
    Sig()->ShowProperties(nullptr, 0);
    EXPECT_EQ(seen.request.mode, 0);
}

// Without the callback: the properties dialog for any value but 2; for 2 the signer's
// certificate in the viewer, and the value becomes 1.
TEST_F(APProperties, WithoutCallbackTheLayersDialogsShow) {
    struct Case {
        bool withValue;
        int32_t in, out;
        size_t dialogs, viewers;
    } cases[] = {{false, 0, 0, 1, 0}, {true, 0, 5, 1, 0}, {true, 1, 5, 1, 0}, {true, 2, 1, 0, 1}};
    for (const Case& c : cases) {
        dialogs.shown.clear();
        dialogs.certificates.clear();
        int32_t value = c.in;
        Sig()->ShowProperties(c.withValue ? &value : nullptr, 4);
        if (c.withValue) {
            EXPECT_EQ(value, c.out) << c.in;
        }
        ASSERT_EQ(dialogs.shown.size(), c.dialogs) << c.in;
        if (c.dialogs) {
            EXPECT_EQ(dialogs.shown[0], Sig());
        }
        ASSERT_EQ(dialogs.certificates.size(), c.viewers) << c.in;
        if (!c.viewers) continue;
        const DialogsDouble::Cert& v = dialogs.certificates[0];
        EXPECT_EQ(v.der, "signer DER");
        EXPECT_EQ(v.cab, certs.Cab());
        EXPECT_EQ(v.index, -1);
        EXPECT_EQ(v.flags, 0x20u);
        EXPECT_EQ(std::tie(v.a, v.b, v.c), std::make_tuple(1, 0, 1));
    }
    EXPECT_EQ(seen.calls, 0);
    CDSSig bare(pd.Doc(), widget, widget, nullptr, nullptr);
    int32_t value = 0;
    EXPECT_THROW(bare.ShowProperties(&value, 0), HxUtil::CErr);
    EXPECT_TRUE(dialogs.shown.empty() || dialogs.shown.back() != &bare);
}

struct StatusSeen {
    TarvCab sigInfo = nullptr;
    int32_t number = -1, line = -1;
};
StatusSeen* gStatus = nullptr;
extern "C" TarvText APRefreshStatus(TarvCab sigInfo, int32_t number, int32_t line) {
    *gStatus = {sigInfo, number, line};
    return CHxText("valid, by its signer", TextEncoding::PDFText).Text()
               ? HostEntry<TarvHxText::DupProc>(gHxExtraHFT, TarvHxText::kDup)(
                     CHxText("valid, by its signer", TextEncoding::PDFText).Text())
               : nullptr;
}

// The handler's status text is asked for number 2, line 0 of the signature information;
// without the callback the text is empty.  A field option reaches the field wrapper with the
// handler.
TEST_F(APProperties, HandlerStatusAndFieldOptions) {
    EXPECT_TRUE(Sig()->GetHandlerStatus().IsEmpty());
    StatusSeen status;
    gStatus = &status;
    rec.getIDTexts = HostCallback(reinterpret_cast<TarvProc>(&APRefreshStatus));
    CHxText t = Sig()->GetHandlerStatus();
    gStatus = nullptr;
    EXPECT_EQ(Utf8(t), "valid, by its signer");
    EXPECT_EQ(status.sigInfo, sigInfo.Cab());
    EXPECT_EQ(status.number, 2);
    EXPECT_EQ(status.line, 0);

    Sig()->ApplyFieldOption(6);
    TarvSecurityHandlerRec other = rec;
    RefreshSigAppearanceForStatus(pd.Doc(), widget, widget, &other, &engine, false)
        ->ApplyFieldOption(1);
    using Option = std::pair<int32_t, const TarvSecurityHandlerRec*>;
    EXPECT_EQ(log.options, (std::vector<Option>{{6, &rec}, {1, &other}}));
}

// The registry: records per document, widgets matched by field and widget together.
TEST_F(APRefresh, RegistryFindsCreatesAndDropsSignatures) {
    EXPECT_EQ(RefreshSigAppearanceForStatus(pd.Doc(), widget, widget, &rec, &engine, false),
              nullptr);
    EXPECT_EQ(RefreshSigAppearance(pd.Doc(), false), nullptr); // created only with a handler
    CDSSig* a = Sig();
    ASSERT_TRUE(a);
    EXPECT_EQ(Sig(), a);
    CQelObj other = qel.NewDict(2, true);
    CDSSig* b = RefreshSigAppearanceForStatus(pd.Doc(), widget, other, &rec, &engine, true);
    EXPECT_NE(a, b); // two widgets of one field
    EXPECT_EQ(RefreshSigAppearance(pd.Doc(), false)->sigs.size(), 2u);
    EXPECT_THROW(RefreshSigAppearance(nullptr, true), general_error);

    EXPECT_FALSE(DSDropClearedSigs(pd.Doc()));
    b->Clear();
    EXPECT_TRUE(DSDropClearedSigs(pd.Doc()));
    EXPECT_TRUE(RefreshSigAppearance(pd.Doc(), false)->sigs.empty());

    Sig();
    log.calls.clear();
    EXPECT_TRUE(RefreshSigAppearanceAfterSign(pd.Doc(), widget, widget, 0));
    EXPECT_EQ(log.calls, std::vector<std::string>{"release"});
    EXPECT_FALSE(RefreshSigAppearanceAfterSign(pd.Doc(), widget, widget, 0));
    EXPECT_TRUE(RefreshSigAppearanceAfterSign(pd.Doc(), widget, widget, 1)); // forced
    EXPECT_EQ(log.calls.size(), 2u);

    RefreshSigAppearance(pd.Doc(), false)->opener = &engine;
    RefreshSigAppearance(pd.Doc(), false)->openerKey = 7;
    int32_t modified = -1, unchanged = -1;
    DSCountOpenedDocs(7, &modified, &unchanged);
    EXPECT_EQ(modified, 1); // the widget made above is a change
    EXPECT_EQ(unchanged, 0);
    pd.SetFlags(pd.GetFlags() & ~kTarvPDDocNeedsSave);
    DSCountOpenedDocs(7, &modified, &unchanged);
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(unchanged, 1);
    DSCountOpenedDocs(7, nullptr, nullptr);
    DSCountOpenedDocs(8, &modified, &unchanged);
    EXPECT_EQ(modified + unchanged, 0);
    // Closing the documents opened for a key closes their windows.
    tarv::host::view::ShowDocument(pd.Doc());
    ASSERT_EQ(tarv::host::view::OpenViewerDocuments(), 1u);
    DSCloseOpenedDocs(8);
    EXPECT_EQ(tarv::host::view::OpenViewerDocuments(), 1u);
    DSCloseOpenedDocs(7);
    EXPECT_EQ(tarv::host::view::OpenViewerDocuments(), 0u);
    EXPECT_TRUE(DSRemoveDoc(pd.Doc()));
    EXPECT_FALSE(DSRemoveDoc(pd.Doc()));
}

TEST_F(APRefresh, AClosingDocumentLeavesTheRegistry) {
    ASSERT_NE(Sig(), nullptr);
    TarvPDDoc closed = pd.Doc();
    ASSERT_NE(RefreshSigAppearance(closed, false), nullptr);
    pd.Close();
    pd = CPDDoc();
    EXPECT_EQ(RefreshSigAppearance(closed, false), nullptr);
}

// A save that leaves the document with more than one revision empties its tracked
// signatures: they hold objects of the revision before.
TEST_F(APRefresh, ASaveOfAnotherRevisionEmptiesTheTrackedSignatures) {
    struct LayerState {
        LayerState() { CRizOreGlobal::Create(); }
        ~LayerState() { CRizOreGlobal::Destroy(); }
    } layer;
    widget.DictPut(QelAtom("TU"), qel.NewString("changed", 7, false, false));
    pd.Save(CHxPathName(path.c_str(), false), 0);
    pd.Close();
    pd = OpenDocument(path);
    qel = CQelDoc(pd.GetQelDoc());
    widget = qel.GetRoot().DictGet(QelAtom("AcroForm")).DictGet(QelAtom("Fields")).ArrayGet(0);
    int32_t revisions = 0;
    qel.FindRevision(0, &revisions, nullptr);
    ASSERT_EQ(revisions, 2);
    ASSERT_TRUE(GetRizOreGlobal()->GetAppearances()->FindDocRecord(pd.Doc(), true));
    ASSERT_NE(Sig(), nullptr);
    SigLayer_DidSave(pd.Doc(), nullptr);
    EXPECT_TRUE(RefreshSigAppearance(pd.Doc(), false)->sigs.empty());
    EXPECT_NE(GetRizOreGlobal()->GetAppearances()->FindDocRecord(pd.Doc(), false), nullptr)
        << "the record stays";
}

TEST_F(APRefresh, SharedXObjectsCountTheirUses) {
    CDSSigDoc* d = RefreshSigAppearance(pd.Doc(), true);
    EXPECT_TRUE(d->AcquireSharedXObject(kTarvNullAtom, nullptr).IsNull());
    CQelObj icon = RedGraphic(qel, 10, 10);
    TarvAtom key = HostAtom("sigIconValid");
    EXPECT_TRUE(d->AcquireSharedXObject(key, &icon).IsEqual(icon));
    CQelObj other = RedGraphic(qel, 5, 5);
    EXPECT_TRUE(d->AcquireSharedXObject(key, &other).IsEqual(icon)); // the cached one
    EXPECT_TRUE(d->AcquireSharedXObject(key, nullptr).IsEqual(icon));
    EXPECT_TRUE(d->ReleaseSharedXObject(icon));
    EXPECT_TRUE(d->ReleaseSharedXObject(icon));
    EXPECT_FALSE(d->ReleaseSharedXObject(icon)); // the last use: gone, with its key
    EXPECT_TRUE(d->sharedXObjects.empty());
    EXPECT_TRUE(d->AcquireSharedXObject(kTarvNullAtom, &icon).IsNull());
}

// The built-in logo: 67 lines, 1542 characters, no line feed after "Q", the path of "m",
// "l" and "c" only (6, 11 and 42) inside its box; it draws with qpdf's approval.
TEST_F(APRefresh, BuiltInLogoIsAClosedOutlineInItsBox) {
    std::string logo = GetBuiltInLogoStream();
    EXPECT_EQ(logo.size(), 1542u);
    EXPECT_EQ(std::count(logo.begin(), logo.end(), '\n'), 66);
    EXPECT_EQ(logo.substr(0, 14), "% Tarvix Logo\n");
    EXPECT_EQ(logo.substr(logo.size() - 6), "\nh f\nQ");
    std::istringstream in(logo);
    std::string line;
    std::map<std::string, int> ops;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    int n = 0;
    while (std::getline(in, line)) {
        if (++n <= 6 || line == "h f" || line == "Q") continue;
        std::istringstream l(line);
        std::vector<std::string> t;
        for (std::string s; l >> s;)
            t.push_back(s);
        ops[t.back()]++;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            double v = std::stod(t[i]);
            EXPECT_LE(t[i].size() - std::min(t[i].find('.'), t[i].size()), 2u) << t[i];
            if (i % 2 == 0)
                minX = std::min(minX, v), maxX = std::max(maxX, v);
            else
                minY = std::min(minY, v), maxY = std::max(maxY, v);
        }
    }
    EXPECT_EQ(n, 67);
    EXPECT_EQ(ops, (std::map<std::string, int>{{"c", 42}, {"l", 11}, {"m", 6}}));
    EXPECT_DOUBLE_EQ(minX, 0.8);
    EXPECT_DOUBLE_EQ(maxX, 99);
    EXPECT_DOUBLE_EQ(minY, -0.1);
    EXPECT_DOUBLE_EQ(maxY, 98.5);
    TarvFixedRect box = GetBuiltInLogoBBox();
    EXPECT_EQ(box.top, 99 * kAPFixedOne);
    EXPECT_EQ(box.left, 0);
}

} // namespace
