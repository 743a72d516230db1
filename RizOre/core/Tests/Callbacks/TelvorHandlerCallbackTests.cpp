// Handler callbacks driven one by one as the signature plug-in calls them: the answer of a begun
// signing by what the document's window shows, the appearance a handler draws itself, and
// whether a validated signature was made with one of the user's digital IDs.
#include "RizOre/SigDict/CSigData.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/SigDict/SigningWorkflow.h"

#include "TelvorTestSupport.h"

#include "HostAccess.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"

#include "../view/ViewerShown.h"

#include <TarvUiAlert.h>

#include <optional>

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;
namespace hv = tarv::host::view;
namespace ui = tarv::host::ui;

class TelvorHandlerCallbacks : public ScriptOptionsTest {
protected:
    TarvTelvorSignParams Params(CPDDoc doc, bool visible) {
        TarvTelvorSignParams p{};
        p.size = sizeof p;
        p.document = doc.Doc();
        p.field = p.widget = Field(doc, "Sig1").Value();
        if (visible) p.callerObject = p.field;
        p.handlerAtom = atom_;
        p.scriptOptions = options_->Cab();
        p.permission = -1;
        return p;
    }
};

TEST_F(TelvorHandlerCallbacks, BeginSignAnswersByWhatTheDocumentsWindowShows) {
    CPDDoc doc = Open(Copy("form.pdf", "doc.pdf"));
    CPDDoc other = Open(Copy("form.pdf", "other.pdf"));
    TarvWyDoc view = nullptr;
    struct Case {
        const char* what;
        int32_t handlerStatus; // 2: the preparation has a result, so the answer is 2
        int shown;             // 0 no window, 1 its own document, 2 the document embedded in
                               // front, 3 another document embedded in front
        int32_t answer;
    } cases[] = {
        {"no window", 1, 0, 1},
        {"no window, preparation result", 2, 0, 2},
        {"own window", 2, 1, 2},
        {"itself in front", 2, 2, 2},
        {"another document in front", 2, 3, 1},
        {"another in front, no preparation result", 1, 3, 1},
    };
    for (const Case& c : cases) {
        if (c.shown && !view) view = hv::ShowDocument(doc.Doc());
        if (view)
            hv::ShowEmbedded(view, c.shown == 2 ? doc.Doc() : c.shown == 3 ? other.Doc() : nullptr);
        handler->opt.status = c.handlerStatus;
        TarvTelvorSignParams p = Params(doc, false);
        void* data = nullptr;
        EXPECT_EQ(CSign_BeginSign(&p, &data), c.answer) << c.what;
        EXPECT_NE(data, nullptr) << c.what;
        CSign_FreeSigData(data);
    }
    // A refused begin stays 0 whatever the window shows.
    handler->opt.authResult = 0;
    TarvTelvorSignParams p = Params(doc, false);
    void* data = nullptr;
    EXPECT_EQ(CSign_BeginSign(&p, &data), 0);
    CSign_FreeSigData(data);
}

// The handler's appearance: a form named /HandlerDrawn, or the failure it was told to answer.
struct OwnAppearance {
    int32_t answer = 1;
    int calls = 0;
    TarvAppearanceRequest request{};
    TarvBool32 noField = -1;
};
OwnAppearance* gOwn = nullptr;

int32_t DrawOwnAppearance(void*, TarvQelObj* appearance, const TarvAppearanceRequest* request,
                          TarvBool32 noField) {
    OwnAppearance& own = *gOwn;
    ++own.calls;
    own.request = *request;
    own.noField = noField;
    if (own.answer < 0) return own.answer;
    *appearance = NamedForm(request->document, "HandlerDrawn", "0 0 1 rg 0 0 10 10 re f").Value();
    return 1;
}

struct DrawnByTheLayer : ISigAppearanceBuilder {
    int calls = 0;
    CQelObj BuildAppearance(CSigData& data) override {
        ++calls;
        return NamedForm(data.document, "LayerDrawn", "q Q");
    }
};

TEST_F(TelvorHandlerCallbacks, AHandlerDrawsTheAppearanceWhenTheOptionsNameAType) {
    OwnAppearance own;
    gOwn = &own;
    handler->rec.buildAppearance = HostCallback(reinterpret_cast<TarvProc>(&DrawOwnAppearance));
    DrawnByTheLayer layer;
    SetSigAppearanceBuilder(&layer);
    struct Case {
        const char* type; // null: no "type"
        int32_t answer;
        const char* drawn; // the widget's /AP /N /Name, null when preparing failed
    } cases[] = {
        {"Handler", 1, "HandlerDrawn"}, {"apIcon", 1, "LayerDrawn"}, {"", 1, "LayerDrawn"},
        {nullptr, 1, "LayerDrawn"},     {"Handler", -5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(none)");
        own = OwnAppearance{};
        own.answer = c.answer;
        layer.calls = 0;
        CPDDoc doc = Open(Copy("form.pdf", "doc.pdf"));
        TarvTelvorSignParams p = Params(doc, true);
        void* data = nullptr;
        ASSERT_EQ(CSign_BeginSign(&p, &data), 1);
        auto* sd = static_cast<CSigData*>(static_cast<CBaseSigData*>(data));
        if (c.type)
            sd->fieldWrapper.signOptions.PutText("type",
                                                 CHxText(c.type, TextEncoding::Viewer8Bit).Text());
        void* object = nullptr;
        int32_t kind = 0;
        int32_t prepared = CSign_PrepareSigDict(doc.Doc(), data, p.field, p.widget, &object, &kind);
        CQelObj ap = CQelObj(p.widget).DictGet(QelAtom("AP"));
        CQelObj normal = ap.GetType() == 6 ? ap.DictGet(QelAtom("N")) : CQelObj();
        if (c.drawn) {
            EXPECT_EQ(prepared, 1);
            EXPECT_EQ(normal.StreamDict().DictGet(QelAtom("Name")).GetName(), QelAtom(c.drawn));
        } else {
            EXPECT_EQ(prepared, 0);
            EXPECT_EQ(Utf8(CHxText(CSign_GetErrorText(data))),
                      "The signature could not be created.: test handler failure -5");
            EXPECT_EQ(normal.GetType(), 0);
        }
        const bool handlerAsked = c.type && std::string(c.type) == "Handler";
        EXPECT_EQ(own.calls, handlerAsked ? 1 : 0);
        EXPECT_EQ(layer.calls, handlerAsked ? 0 : 1);
        if (handlerAsked) {
            EXPECT_EQ(own.request.size, sizeof(TarvAppearanceRequest));
            EXPECT_EQ(own.request.version, 1u);
            EXPECT_EQ(own.request.document, doc.Doc());
            EXPECT_TRUE(CQelObj(own.request.field).IsEqual(CQelObj(p.field)));
            EXPECT_TRUE(CQelObj(own.request.widget).IsEqual(CQelObj(p.widget)));
            EXPECT_EQ(own.noField, 0);
        }
        CSign_FreeSigData(data);
        Close(doc);
    }
    SetSigAppearanceBuilder(nullptr);
    HostDestroyCallback(handler->rec.buildAppearance);
    handler->rec.buildAppearance = nullptr;
    gOwn = nullptr;
}

// The user's digital IDs as the handler gives them to scripts (request 7: "certs").
struct MyIDs {
    int32_t answer = 1;
    std::vector<std::string> certificates;
    std::vector<int32_t> requests;
};
MyIDs* gIDs = nullptr;

int32_t ListMyIDs(void*, int32_t request, TarvCab out, uint16_t) {
    gIDs->requests.push_back(request);
    if (request != 7) return -1;
    CHxCab certs;
    for (size_t i = 0; i < gIDs->certificates.size(); ++i)
        certs.PutBinary(std::to_string(i).c_str(), gIDs->certificates[i].data(),
                        static_cast<int32_t>(gIDs->certificates[i].size()));
    if (!gIDs->certificates.empty()) CHxCab::Borrow(out).PutCab("certs", certs.Handover());
    return gIDs->answer;
}

TEST_F(TelvorHandlerCallbacks, ASignatureIsMineWhenItsSignerIsOneOfMyIDs) {
    CPDDoc doc = Open(Copy("openssl-kind2.pdf", "doc.pdf"));
    TarvQelObj sig1 = Field(doc, "Sig1").Value();
    TarvQelObj sig2 = Field(doc, "Sig2").Value();
    const std::string signer = ReadFile(DataDir() / "signer.der");
    const std::string root = ReadFile(DataDir() / "root.der");
    MyIDs ids;
    gIDs = &ids;
    handler->rec.login = HostCallback(reinterpret_cast<TarvProc>(&ListMyIDs));

    // Before validation nothing is known of the signature: 0.
    ids.certificates = {signer};
    EXPECT_EQ(CSign_IsSignedByMyID(atom_, doc.Doc(), sig1), 0);
    ASSERT_NE(CSign_ValidateField(doc.Doc(), sig1, sig1, atom_, nullptr, 0), 1);
    CHxCab certs;
    CSign_GetFieldCertificates(doc.Doc(), sig1, certs);
    ASSERT_TRUE(certs.HasKey("0"));
    EXPECT_TRUE(certs.GetBinary("0").Size() == signer.size());

    struct Case {
        const char* what;
        std::vector<std::string> mine;
        int32_t listed;
        int32_t answer;
    } cases[] = {
        {"the signer's ID", {signer}, 1, 1},
        {"the signer's ID second", {root, signer}, 1, 1},
        {"another ID", {root}, 1, 2},
        {"no IDs", {}, 1, 2},
        {"a listing that failed", {signer}, 0, 2},
    };
    for (const Case& c : cases) {
        ids.certificates = c.mine;
        ids.answer = c.listed;
        ids.requests.clear();
        handler->operations.clear();
        EXPECT_EQ(CSign_IsSignedByMyID(atom_, doc.Doc(), sig1), c.answer) << c.what;
        // The IDs are asked for inside their own operation, which ends whatever the answer.
        EXPECT_EQ(ids.requests, std::vector<int32_t>{7}) << c.what;
        EXPECT_EQ(handler->operations, (std::vector<int32_t>{15, -15})) << c.what;
    }
    ids.certificates = {signer};
    ids.answer = 1;
    // An unsigned field, no document, an unknown handler, a handler that cannot list IDs.
    CSign_ValidateField(doc.Doc(), sig2, sig2, atom_, nullptr, 0);
    EXPECT_EQ(CSign_IsSignedByMyID(atom_, doc.Doc(), sig2), 0);
    EXPECT_EQ(CSign_IsSignedByMyID(atom_, nullptr, sig1), 0);
    EXPECT_EQ(CSign_IsSignedByMyID(HostAtom("No.Such.Handler"), doc.Doc(), sig1), 2);
    HostDestroyCallback(handler->rec.login);
    handler->rec.login = nullptr;
    EXPECT_EQ(CSign_IsSignedByMyID(atom_, doc.Doc(), sig1), 2);
    gIDs = nullptr;
}

// An interactive signing ends with the note that the document was signed, shown until the user
// ticks not to see it again; a handler with its own end-of-signing step shows its own instead.
int gEndSessions = 0;
void CountEndSession(void*, void*) {
    ++gEndSessions;
}

struct SigningAgreed : ISigningDialogs {
    int32_t RunSigningWorkflow(SigningWorkflow&) override { return 1; }
    int32_t RunMDPSetting(TarvQelObj, int32_t&) override { return 1; }
};

TEST_F(TelvorHandlerCallbacks, AnInteractiveSigningEndsWithTheNoteUntilItIsTicked) {
    SigningAgreed agreed;
    ISigningDialogs* before = SetSigningDialogs(&agreed);
    // The user's do-not-show answers outlive the run: none at the start, none left behind.
    auto forget = [] {
        HostEntry<TarvUiAlert::StoreAnswerProc>(gTarvViewHFT,
                                                TarvUiAlert::kStoreAnswer)("qvkline:signDone", 0);
    };
    forget();
    auto sign = [&](const char* field) {
        std::string path = Copy("form.pdf", std::string(field) + ".pdf");
        CPDDoc doc = Open(path);
        hs::FieldSignRequest r;
        r.field = field;
        r.scriptOptions = options_->Cab();
        r.interactive = true;
        hs::FieldSignOutcome out = hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
        Close(doc);
        return out;
    };
    ui::SetScript(ui::Script().Alert("was signed").Button(1));
    ASSERT_TRUE(sign("Sig1").replaced);
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(ui::Alerts()[0].message, "The document was signed.");
    EXPECT_EQ(ui::Alerts()[0].icon, 3);
    EXPECT_EQ(ui::Alerts()[0].buttons[0], "OK");
    EXPECT_TRUE(ui::Alerts()[0].hasCheckBox);
    // Shown again, ticked this time; then no more.
    ui::SetScript(ui::Script().Alert("was signed").TickBox().Button(1));
    ASSERT_TRUE(sign("Sig1").replaced);
    ASSERT_EQ(ui::Alerts().size(), 2u);
    EXPECT_TRUE(ui::Alerts()[1].checked);
    ui::SetScript(ui::Script());
    ASSERT_TRUE(sign("Sig2").replaced);
    EXPECT_EQ(ui::Alerts().size(), 2u);
    // The handler's own end of signing runs in place of the note.
    handler->opt = HandlerOptions{};
    handler->rec.endSignSession = HostCallback(reinterpret_cast<TarvProc>(&CountEndSession));
    gEndSessions = 0;
    ASSERT_TRUE(sign("Sig1").replaced);
    EXPECT_EQ(gEndSessions, 1);
    EXPECT_EQ(ui::Alerts().size(), 2u);
    HostDestroyCallback(handler->rec.endSignSession);
    handler->rec.endSignSession = nullptr;
    SetSigningDialogs(before);
    forget();
}

// The handler's own logo for a signature's appearance: asked for the null atom.
std::vector<TarvAtom> gLogoAsked;
const char* gLogoContent = nullptr;
void HandlerLogoDouble(TarvAtom name, const char** stream, int32_t* box) {
    gLogoAsked.push_back(name);
    *stream = gLogoContent;
    const int32_t b[4] = {0, 40 << 16, 80 << 16, 0};
    std::copy(b, b + 4, box);
}

TEST_F(TelvorHandlerCallbacks, TheAppearanceLogoIsTheHandlersOwnWhenItHasOne) {
    CPDDoc doc = Open(Copy("form.pdf", "doc.pdf"));
    CQelObj sig1 = Field(doc, "Sig1");
    CSigData data(doc.Doc(), sig1, sig1);
    data.handler = &handler->rec;
    const char* stream = nullptr;
    TarvFixedRect box{};
    EXPECT_FALSE(data.HandlerLogo(stream, box)); // no logo callback
    handler->rec.getLogo = HostCallback(reinterpret_cast<TarvProc>(&HandlerLogoDouble));
    gLogoContent = nullptr;
    EXPECT_FALSE(data.HandlerLogo(stream, box)); // no logo
    gLogoContent = "";
    EXPECT_FALSE(data.HandlerLogo(stream, box)); // an empty one
    gLogoContent = "0 0 1 rg 0 0 80 40 re f";
    ASSERT_TRUE(data.HandlerLogo(stream, box));
    EXPECT_STREQ(stream, gLogoContent);
    EXPECT_EQ(box.top, 40 << 16);
    EXPECT_EQ(box.right, 80 << 16);
    EXPECT_EQ(gLogoAsked, std::vector<TarvAtom>(3, kTarvNullAtom));
    HostDestroyCallback(handler->rec.getLogo);
    handler->rec.getLogo = nullptr;
    data.handler = nullptr;
}

} // namespace
