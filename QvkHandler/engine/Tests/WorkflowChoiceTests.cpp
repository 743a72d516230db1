// Choosing digital IDs for a use over the test IDs of make_ids.sh: the last-used and default
// IDs, seed values relaxed, the seed value's browser URL through the host's trust manager and
// web link, the chooser behind its seam (a recording double), the silent pick, the digest
// matcher, the URL display and the log-out that closes the documents the engine opened.
#include "EngineTestSupport.h"

#include "QvkHandler/DigitalIDCollections.h"
#include "EngineInternal.h"

#include "QvkHandler/CredConstraints.h"
#include "QvkHandler/Loginator.h"
#include "QvkHandler/SigningIDServices.h"
#include "QvkHandler/Workflows.h"
#include "CWyDoc.h"

#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <HostTestNet.h>
#include <HostTestUser.h>
#include <HostTestViewer.h>

#include <RizOre/CRizOreCrypt.h>
#include <RizOre/DSS/DSSig.h>
#include <RizOre/Callbacks/SigDocRecords.h>
#include <TarvEnvelopeOpen.h>

#include <functional>
#include <utility>

using namespace enginetest;
using namespace QvkHandler;
namespace ui = tarv::host::ui;

namespace {

// Records every request and answers the positions it was told.
class RecordingChooser : public ICredentialChooser {
public:
    struct Seen {
        std::vector<HxPKI::Credential> ids;
        int32_t use;
        std::string prompt, title;
        bool all;
        bool expiredPasses; // the filter handed over accepts the expired ID
    };
    std::vector<size_t> Choose(const ChooserRequest& r) override {
        bool expiredPasses = false;
        for (const HxPKI::Credential& id : r.ids)
            if (nameOf(id) == "expired") expiredPasses = r.filter.test(id);
        seen.push_back(Seen{r.ids, r.use, r.prompt, r.title, r.all, expiredPasses});
        return answer;
    }
    std::function<std::string(const HxPKI::Credential&)> nameOf;
    std::vector<size_t> answer;
    std::vector<Seen> seen;
};

std::vector<std::string> gShownURLs;
void RecordURL(const std::string& url) {
    gShownURLs.push_back(url);
}

} // namespace

class WorkflowChoice : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* id : {"user", "stranger", "expired", "policy"})
            ASSERT_TRUE(AddFile(id)) << id;
        NewEngine(true);
        chooser.nameOf = [this](const HxPKI::Credential& id) { return IDName(id); };
        SetCredentialChooser(&chooser);
        SetURLDisplay(&RecordURL);
        gShownURLs.clear();
    }
    void TearDown() override {
        SetCredentialChooser(nullptr);
        SetURLDisplay(nullptr);
        tarv::host::net::SetTrustAnswer(1, false);
        EngineTest::TearDown();
    }
    // The names of what the choice outputs.
    std::vector<std::string> Choose(HxPKIDigitalIDs& ids, int32_t use,
                                    const ICredConstraints& filter, bool interactive,
                                    bool all = false) {
        std::vector<HxPKI::Credential> out;
        QvkHandlerWorkflows_ChooseCredentials(ids, use, filter, QvkHandlerWorkflows_UIContextNoView(),
                                              interactive, "prompt", "title", all, out);
        return Names(out);
    }
    std::vector<std::string> Names(const std::vector<HxPKI::Credential>& ids) {
        std::vector<std::string> names;
        for (const HxPKI::Credential& id : ids)
            names.push_back(IDName(id));
        return names;
    }
    // Only the named IDs, in that order.
    std::unique_ptr<IndirectDigitalIDs> Among(std::initializer_list<const char*> names) {
        auto ids = std::make_unique<IndirectDigitalIDs>(*engine);
        for (const char* name : names)
            ids->Include(IDOf(name));
        return ids;
    }
    // Seed values naming a subject certificate no test ID has (root's own), optional unless
    // required, with a URL of that type.
    std::unique_ptr<SVConstraints> Seed(bool required, const char* url, const char* type) {
        CHxCab seed, subjects;
        subjects.PutBinary(0, ids.Der("other-root.der"));
        seed.PutCab("subject", subjects.Handover());
        if (required) seed.PutInt("flags", SeedValueFlag::kSubject);
        if (url) seed.PutText("url", CHxText(url, TextEncoding::PDFText).Text());
        if (type) seed.PutText("urlType", CHxText(type, TextEncoding::PDFText).Text());
        return std::make_unique<SVConstraints>(seed);
    }

    RecordingChooser chooser;
    using Names_ = std::vector<std::string>;
};

TEST_F(WorkflowChoice, TheLastUsedThenTheDefaultAreTakenWithoutTheChooser) {
    DirectDigitalIDs all(*engine, false);
    engine->SetLastUsedCredential(IDOf("stranger"), kUseSign);
    EXPECT_EQ(Choose(all, kUseSign, CCredConstraints(), true), Names_{"stranger"});
    // A last-used ID that fails the filter (expired) gives way to the default.
    engine->SetLastUsedCredential(IDOf("expired"), kUseSign);
    engine->SetDefaultCredential(IDOf("policy"), kUseSign);
    EXPECT_EQ(Choose(all, kUseSign, CCredConstraints(), true), Names_{"policy"});
    // Neither passes: the choice goes on to the chooser.
    engine->SetDefaultCredential(IDOf("expired"), kUseSign);
    chooser.answer = {1};
    const Names_ chosen = Choose(all, kUseSign, CCredConstraints(), true);
    ASSERT_EQ(chooser.seen.size(), 1u);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], IDName(chooser.seen[0].ids[1]));
}

TEST_F(WorkflowChoice, OneIDAfterRelaxationIsChosenAndTwoOpenTheChooser) {
    // The optional subject matches nobody: relaxed, the one ID passes.
    EXPECT_EQ(Choose(*Among({"stranger"}), kUseSign, *Seed(false, nullptr, nullptr), true),
              Names_{"stranger"});
    // With the seed values, one match and no later one is taken at once.
    EXPECT_EQ(Choose(*Among({"expired", "user"}), kUseSign, *Seed(false, nullptr, nullptr), true),
              Names_{"user"});
    EXPECT_TRUE(chooser.seen.empty());
    // Two matches, interactive: the chooser gets both with the use filter (no validity dates).
    chooser.answer = {0, 1};
    EXPECT_EQ(Choose(*Among({"user", "expired", "stranger"}), kUseSign, CCredConstraints(), true,
                     true),
              (Names_{"user", "expired"}));
    ASSERT_EQ(chooser.seen.size(), 1u);
    EXPECT_EQ(Names(chooser.seen[0].ids), (Names_{"user", "expired", "stranger"}));
    EXPECT_TRUE(chooser.seen[0].expiredPasses);
    EXPECT_EQ(chooser.seen[0].title, "title");
    EXPECT_EQ(chooser.seen[0].prompt, "prompt");
    EXPECT_TRUE(chooser.seen[0].all);
}

TEST_F(WorkflowChoice, TheSilentPickTakesTheFirstMatchOrEveryOneFromIt) {
    auto ids = Among({"expired", "user", "stranger", "policy"});
    EXPECT_EQ(Choose(*ids, kUseSign, CCredConstraints(), false), Names_{"user"});
    EXPECT_EQ(Choose(*ids, kUseSign, CCredConstraints(), false, true),
              (Names_{"user", "stranger", "policy"}));
    // One ID that fails every relaxation: not chosen silently.
    EXPECT_EQ(Choose(*Among({"expired"}), kUseSign, CCredConstraints(), false), Names_{});
    // A use other than 0, 1 and 2 chooses nothing and asks nobody.
    EXPECT_EQ(Choose(*ids, 3, CCredConstraints(), true), Names_{});
    EXPECT_TRUE(chooser.seen.empty());
}

TEST_F(WorkflowChoice, TheChosenIDBecomesTheLastUsedOnlyWhenItWasNot) {
    DirectDigitalIDs all(*engine, false);
    const HxPKI::Credential user = IDOf("user");
    EXPECT_FALSE(engine->IsLastUsedCredential(user, kUseEncrypt));
    auto chosen = QvkHandlerWorkflows_ChooseOneCredentialSilently(all, kUseEncrypt,
                                                                  CCredConstraints());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(IDName(*chosen), "user");
    EXPECT_TRUE(engine->IsLastUsedCredential(user, kUseEncrypt));
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(user, kUseEncrypt));
    // Chosen again, it is not recorded again: a watcher hears no change.
    HxPKI::CCredObserver watch(user);
    ASSERT_TRUE(QvkHandlerWorkflows_ChooseOneCredentialSilently(all, kUseEncrypt,
                                                                CCredConstraints()));
    EXPECT_FALSE(watch.Changed());
}

TEST_F(WorkflowChoice, ABrowserSeedURLWithoutMatchAsksToOpenIt) {
    namespace net = tarv::host::net;
    namespace view = tarv::host::view;
    const char* url = "http://127.0.0.1:9/enroll";
    auto ids = Among({"user", "stranger"});
    // Agreed: the URL opens in a new browser window and nothing is chosen.
    net::SetTrustAnswer(1, true);
    const size_t before = net::TrustQuestions().size();
    EXPECT_EQ(Choose(*ids, kUseSign, *Seed(true, url, "Browser"), true), Names_{});
    ASSERT_EQ(net::TrustQuestions().size(), before + 1);
    EXPECT_EQ(net::TrustQuestions().back().url, url);
    EXPECT_NE(net::TrustQuestions().back().prompt.find(url), std::string::npos);
    EXPECT_EQ(net::TrustQuestions().back().prompt.find("%URL%"), std::string::npos);
    ASSERT_FALSE(view::WebLinksOpened().empty());
    EXPECT_EQ(view::WebLinksOpened().back().url, url);
    EXPECT_EQ(view::WebLinksOpened().back().target, "_blank");
    EXPECT_TRUE(chooser.seen.empty());
    // Refused: the choice goes on to the chooser.
    net::SetTrustAnswer(0, true);
    const size_t opened = view::WebLinksOpened().size();
    EXPECT_EQ(Choose(*ids, kUseSign, *Seed(true, url, "Browser"), true), Names_{});
    EXPECT_EQ(view::WebLinksOpened().size(), opened);
    EXPECT_EQ(chooser.seen.size(), 1u);
    // Another URL type, or no person to ask: nobody is asked.
    const size_t asked = net::TrustQuestions().size();
    Choose(*ids, kUseSign, *Seed(true, url, "Tqrv"), true);
    Choose(*ids, kUseSign, *Seed(true, url, "Browser"), false);
    EXPECT_EQ(net::TrustQuestions().size(), asked);
}

TEST_F(WorkflowChoice, TheDigestMatcherPrefersSHA1HashOverBinary) {
    auto sha1 = [](const HxUtil::CMemBlob& der) {
        HxCrypt::CDigestContext d(HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kSha1)));
        d.update(der);
        return d.final();
    };
    const HxPKI::Credential user = IDOf("user"), stranger = IDOf("stranger");
    CHxCab both;
    both.PutBinary("binary", ids.Der("stranger.der"));
    both.PutBinary("SHA1Hash", sha1(ids.Der("user.der")));
    const CertDigestMatcher preferring(both);
    EXPECT_TRUE(preferring(user));
    EXPECT_FALSE(preferring(stranger));
    CHxCab binary;
    binary.PutBinary("binary", ids.Der("stranger.der"));
    EXPECT_TRUE(CertDigestMatcher(binary)(stranger));
    CHxCab neither;
    neither.PutInt("other", 1);
    EXPECT_THROW(CertDigestMatcher{neither}, general_error);
}

// The host's main bundle tells where it runs: "PDFViewerVersion" is there inside a browser,
// where the web link opens the URL in a new window; without it the URL display shows it.  The
// answer is asked once, so each case is a test of its own (a process of its own); in a run of
// the whole binary the second of them is skipped, since the first one's answer is kept.
namespace {
bool AnsweredInThisProcess() {
    static bool answered = false;
    return std::exchange(answered, true);
}
} // namespace

TEST_F(WorkflowChoice, AURLOutsideABrowserGoesToTheURLDisplay) {
    if (AnsweredInThisProcess()) GTEST_SKIP() << "the host was asked in this process already";
    tarv::host::view::SetMainBundleNumber("PDFViewerVersion", std::nullopt);
    const size_t opened = tarv::host::view::WebLinksOpened().size();
    EXPECT_FALSE(HostRunsInBrowser());
    EXPECT_TRUE(QvkHandlerWorkflows_OpenURL("https://127.0.0.1/a-long-address"));
    EXPECT_EQ(gShownURLs, Names_{"https://127.0.0.1/a-long-address"});
    EXPECT_EQ(tarv::host::view::WebLinksOpened().size(), opened);
    tarv::host::view::SetMainBundleNumber("PDFViewerVersion", 11);
    EXPECT_FALSE(HostRunsInBrowser()) << "asked once and kept";
}

TEST_F(WorkflowChoice, AURLInsideABrowserOpensThroughTheWebLink) {
    if (AnsweredInThisProcess()) GTEST_SKIP() << "the host was asked in this process already";
    const size_t opened = tarv::host::view::WebLinksOpened().size();
    EXPECT_TRUE(HostRunsInBrowser());
    EXPECT_TRUE(QvkHandlerWorkflows_OpenURL("https://127.0.0.1/enroll"));
    EXPECT_TRUE(gShownURLs.empty());
    ASSERT_EQ(tarv::host::view::WebLinksOpened().size(), opened + 1);
    EXPECT_EQ(tarv::host::view::WebLinksOpened().back().url, "https://127.0.0.1/enroll");
    EXPECT_EQ(tarv::host::view::WebLinksOpened().back().target, "_blank");
    tarv::host::view::SetWebLinkAnswer(false);
    EXPECT_FALSE(QvkHandlerWorkflows_OpenURL("https://127.0.0.1/refused"));
    tarv::host::view::SetWebLinkAnswer(true);
}

// A handler whose engine opens every envelope (the content does not matter here).
int32_t OpensEveryEnvelope(void*, TarvEnvelopeOpenRequest*, uint16_t) {
    return 1;
}

// The document whose envelope the engine opened is open on its behalf (the signature layer's
// opener marks it); the document the user opened stays.
TEST_F(WorkflowChoice, LoggingOutClosesTheDocumentsTheEngineOpenedAndNoOther) {
    namespace view = tarv::host::view;
    CPDDoc mine = Open(Copy("form.pdf", "mine.pdf"));
    CPDDoc users = Open(Copy("form.pdf", "users.pdf"));
    view::ShowDocument(mine.Doc());
    TarvWyDoc usersView = view::ShowDocument(users.Doc());
    InstallDocumentHandlerKeeper();
    TarvSecurityHandlerRec opener{};
    opener.size = sizeof opener;
    opener.engine = engine.get();
    opener.openCMSEnvelope = reinterpret_cast<TarvCallback>(&OpensEveryEnvelope);
    const std::string envelope = "envelope";
    RecipientList::CMSOpenerResults results;
    ASSERT_TRUE(PSHandlerCMSOpener(mine.Doc(), &opener, 0, 2)(
        HxUtil::CConstMem(reinterpret_cast<const uint8_t*>(envelope.data()),
                          static_cast<uint32_t>(envelope.size())),
        results));
    SetDocumentHandlerKeeper(nullptr);
    ASSERT_EQ(view::OpenViewerDocuments(), 2u);
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
    // Another engine's log-out leaves both.
    CQvkHandlerEngineImpl other(1);
    other.CloseOpenedDocuments();
    EXPECT_EQ(view::OpenViewerDocuments(), 2u);
    EXPECT_EQ(login(engine.get(), 2, nullptr, 0), 1);
    EXPECT_EQ(view::OpenViewerDocuments(), 1u);
    EXPECT_EQ(view::FrontDocument(), usersView);
}

TEST_F(WorkflowChoice, TheProfileFilePickerAsksUntilAnExistingFileOrCancel) {
    const std::string existing = ids.Path("user.p12"), missing = ids.Path("gone.p12");
    const CUIContext context = QvkHandlerWorkflows_UIContextNoView();
    const size_t dialogs = ui::FileDialogs().size(), alerts = ui::Alerts().size(),
                 failed = ui::Failures().size();
    ui::SetScript(ui::Script()
                      .File("Locate a Digital ID File")
                      .Choose(missing)
                      .Alert("The file does not exist.")
                      .Button(1)
                      .File("Locate a Digital ID File")
                      .Choose(existing));
    std::string path = ids.Path("");
    EXPECT_TRUE(QvkHandlerWorkflows_ChooseProfileFile(context, path));
    EXPECT_EQ(path, existing);
    ASSERT_EQ(ui::FileDialogs().size(), dialogs + 2);
    const ui::FileDialogShown& shown = ui::FileDialogs()[dialogs];
    ASSERT_EQ(shown.filters.size(), 1u);
    EXPECT_EQ(shown.filters[0].first, "Digital ID files");
    EXPECT_EQ(shown.filters[0].second, (Names_{"p12", "pfx"}));
    EXPECT_EQ(ui::Alerts().size(), alerts + 1);

    ui::SetScript(ui::Script().File("Locate a Digital ID File").CancelFile());
    EXPECT_FALSE(QvkHandlerWorkflows_ChooseProfileFile(context, path));
    EXPECT_EQ(path, "");
    EXPECT_EQ(ui::Failures().size(), failed);
}

// Dialogs raised for a document shown in a window are parented on that window; for a document
// with no window (or none) they have no parent. Both carry the handler's title and name.
TEST_F(WorkflowChoice, TheContextOfADocumentIsThatOfItsWindow) {
    namespace view = tarv::host::view;
    CPDDoc shown = Open(Copy("form.pdf", "shown.pdf"));
    CPDDoc hidden = Open(Copy("form.pdf", "hidden.pdf"));
    const CWyDoc window(view::ShowDocument(shown.Doc()));
    const CUIContext forView = QvkHandlerWorkflows_UIContextForView(window.GetDialogParent());
    const CUIContext forDocument = QvkHandlerWorkflows_UIContextForDocument(shown.Doc());
    ASSERT_NE(forDocument.parent, nullptr);
    EXPECT_EQ(forDocument.parent, forView.parent);
    EXPECT_EQ(forDocument.name, "qvkline");
    EXPECT_EQ(forDocument.title.CompareExact(forView.title), 0);
    EXPECT_EQ(QvkHandlerWorkflows_UIContextForDocument(hidden.Doc()).parent, nullptr);
    EXPECT_EQ(QvkHandlerWorkflows_UIContextForDocument(nullptr).parent, nullptr);
}

namespace {
TarvUiWindow gWizardLoginParent = nullptr;
int gWizardRuns = 0;
// The wizard as the signing dialog's "add" button runs it: it reads which window a login it
// needed would be asked over, and finds no ID.
bool NoteLoginParent(CQvkHandlerEngineImpl& engine, const ICredConstraints&,
                     std::vector<HxCrypt::CCert>*) {
    ++gWizardRuns;
    auto* loginator = dynamic_cast<Loginator*>(HxPKI::FindLoginator(engine.Context()));
    gWizardLoginParent = loginator ? loginator->Parent() : nullptr;
    return true;
}
} // namespace

// The signing dialog's add-ID button: the wizard runs with its logins asked over the window of
// the document being signed; without a wizard or an engine nothing runs.
TEST_F(WorkflowChoice, TheSigningDialogsWizardAsksItsLoginsOverTheDocument) {
    namespace view = tarv::host::view;
    CPDDoc shown = Open(Copy("form.pdf", "signed.pdf"));
    const CWyDoc window(view::ShowDocument(shown.Doc()));
    SigningWorkflowRequest request;
    request.document = shown.Doc();
    request.context = static_cast<CQvkHandlerEngine*>(engine.get());
    std::vector<HxUtil::CMemBlob> found;
    SetAddDigitalIDWizard(nullptr);
    EXPECT_FALSE(QvkHandler_AttachLoginatorUI(request, found));
    SetAddDigitalIDWizard(&NoteLoginParent);
    gWizardRuns = 0;
    EXPECT_TRUE(QvkHandler_AttachLoginatorUI(request, found));
    EXPECT_EQ(gWizardRuns, 1);
    ASSERT_NE(gWizardLoginParent, nullptr);
    EXPECT_EQ(gWizardLoginParent, QvkHandlerWorkflows_UIContextForDocument(shown.Doc()).parent);
    EXPECT_TRUE(found.empty());
    request.context = nullptr;
    EXPECT_FALSE(QvkHandler_AttachLoginatorUI(request, found));
    EXPECT_EQ(gWizardRuns, 1);
    SetAddDigitalIDWizard(nullptr);
}
