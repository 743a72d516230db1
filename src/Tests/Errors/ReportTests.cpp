// Error reporting: failures at a callback's boundary reach the user once, as an alert with
// the chain's text and the catching position, and never the host; the special displays of
// a revision_error and a rights-management error; the document the chain names; the error
// dialog's presenter and its failure.
#include "ErrorReport.h"
#include "ResTestSupport.h"

#include "HostFrame.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"

#include <TarvViewNotifyHFT.h>

#include <functional>
#include <stdexcept>

namespace ui = tarv::host::ui;

namespace {

constexpr const char* kFile = "/src/Tests/Errors/ReportTests.cpp";

class Report : public restest::ResHost {
protected:
    void SetUp() override {
        ResHost::SetUp();
        // The default script answers the "Error" alert with button 1. Tests that expect other
        // alerts set a script of their own in its place.
        ui::SetScript(ui::Script().Alert("Error", true).Button(1));
    }
    void TearDown() override {
        // Presenter and hook are set process-wide, so they are cleared here; otherwise the next
        // test would get this one's dialog or subscription update.
        SetErrorDialogPresenter(nullptr);
        SetSubscriptionUpdateHook(nullptr);
        ResHost::TearDown();
    }
    // The texts of the alerts shown so far, oldest first. Comparing the whole list also proves
    // that nothing else was shown.
    static std::vector<std::string> Messages() {
        std::vector<std::string> m;
        for (auto& a : ui::Alerts())
            m.push_back(a.message);
        return m;
    }
};

struct Thrown {
    const char* what;
    std::function<void()> raise;
    std::string text; // the alert's text; "@" stands for the catching position
};

TEST_F(Report, EveryKindReachesTheUserOnceAtTheBoundary) {
    // Objects without a position of their own, such as runtime_error or an int, are reported at
    // the catching position, while a CErr keeps its own: "/a/b/CTop.cpp" and 7 give "CTop-7".
    // Codes appear in decimal, so 0x10000002 becomes 268435458 and 0x12345678 becomes 305419896.
    const Thrown cases[] = {
        {"standard exception", [] { throw std::runtime_error("boom"); },
         "An unknown error occurred.\rSupport information: ReportTests-@"},
        {"any other object", [] { throw 42; },
         "An unknown error occurred.\rSupport information: ReportTests-@"},
        {"plain CErr", [] { throw HxUtil::CErr("/a/b/CTop.cpp", 7); },
         "An unknown error occurred.\rSupport information: CTop-7"},
        {"SimpleException", [] { throw HxUtil::SimpleException(0x10000002, "CMem.cpp", 3); },
         "There is not enough memory.\rError code: 268435458"},
        {"general_error", [] { throw general_error(1990u, "CSub", 1); },
         "The security component could not be started."},
        {"host raise", [] { HX_HOST_CALL("CHxCab", HostRaise(0x12345678)); },
         "The viewer reported an error.\rViewer error code: 305419896"},
        {"validation_error",
         [] { throw validation_error(ErrorDocument{}, 2046u, 3, 2047u, "SigDict"); },
         "The signature data is not valid.\rDetails: The signing date is not valid.\r"
         "Support information: SigDict"},
        {"rights-management client",
         [] { throw RmxClientException(770, "R", 1, "Server says no"); }, "Server says no"},
        {"policy library", [] { throw PDRLException(770, "P", 1); },
         "The policy server reported an error.\rError code: 770"},
        {"code 1296 without the subscription update",
         [] { throw RmxClientException(1296, "R", 1); },
         "The policy server reported an error.\rError code: 1296"},
        {"two links",
         [] {
             // The texts of the links follow each other from the top down, separated by two spaces
             // and two carriage returns. The lower link still brings its own support information.
             general_error top(1990u, "CSub", 1);
             top.SetCause(HxUtil::CErr("CLow.cpp", 9));
             throw top;
         },
         "The security component could not be started.  \r\r"
         "An unknown error occurred.\rSupport information: CLow-9"},
    };
    for (const Thrown& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so that every alert has an answer waiting whatever the case
        // before it used up.
        ui::SetScript(ui::Script().Alert("Error", true).Button(1));
        tarv::host::Host::Get().ClearLogs();
        size_t before = ui::Alerts().size();
        // The position is handed over explicitly, so the number has to agree only with the one put
        // in for "@" below.
        const int line = __LINE__ + 1;
        // The body would answer false if nothing were thrown, so true can come only from the third
        // argument, the answer given on failure.
        bool answer = GuardCallback(kFile, line, true, [&] {
            c.raise();
            return false;
        });
        EXPECT_TRUE(answer); // the failure answer
        // An ASSERT, because back() below needs at least one alert.
        ASSERT_EQ(ui::Alerts().size(), before + 1);
        const ui::AlertShown& shown = ui::Alerts().back();
        std::string expected = c.text;
        // Cases that expect the error's own position, or none, have no "@" and are compared as
        // they stand.
        if (auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, std::to_string(line));
        EXPECT_EQ(shown.message, expected);
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(tarv::host::Host::Get().FrameDepth(), 0u);
    }
    EXPECT_TRUE(ui::Failures().empty());
}

// A notification handler that fails: the host's delivery goes on undisturbed.
void FailingHandler(void*, void* client) {
    *static_cast<int*>(client) =
        GuardCallback(kFile, 1, -1, []() -> int { throw std::out_of_range("index"); });
}

TEST_F(Report, NothingPropagatesIntoTheHost) {
    // Starts at 0 so that -1, the failure answer, proves that the handler ran and that its
    // exception was turned into a value.
    int answer = 0;
    // The host keeps the address of answer as the handler's client data, so the variable must
    // still exist when the notification is sent.
    HostEntry<TarvViewNotify::RegisterNamedProc>(gTarvViewHFT, TarvViewNotify::kRegisterNamed)(
        "Test:Failing", reinterpret_cast<TarvProc>(&FailingHandler), &answer);
    EXPECT_NO_THROW(EXPECT_EQ(tarv::host::view::SendNamed("Test:Failing"), 1u));
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "An unknown error occurred.\rSupport information: ReportTests-1"});
}

TEST_F(Report, ReportersWrapShowOrRethrow) {
    // The general_error of ThrowGeneralErrorWithCause carries the handled exception.
    try {
        // The outer try is needed because the new general_error is thrown from inside the inner
        // handler and leaves it.
        try {
            throw std::logic_error("x");
        } catch (...) {
            ThrowGeneralErrorWithCause(1990u, 12, "CWho.cpp");
        }
        FAIL();
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), 1990u);
        ASSERT_NE(e.Cause(), nullptr);
        auto* cause = dynamic_cast<const HxUtil::CErr*>(e.Cause());
        ASSERT_NE(cause, nullptr);
        EXPECT_STREQ(cause->File(), "CWho.cpp");
        EXPECT_EQ(cause->Line(), 12);
    }
    // The second form reports only what already is an HxUtil::CErr.
    EXPECT_THROW(
        {
            try {
                throw 5;
            } catch (...) {
                // The int comes out again with its type unchanged, and no alert is shown for it.
                CQvkError::ReportCErr(1, "x");
            }
        },
        int);
    try {
        throw HxUtil::CErr("CHere.cpp", 3);
    } catch (...) {
        // Here the error is a CErr and is shown, with its own position "CHere-3" rather than the 1
        // and "x" passed in.
        CQvkError::ReportCErr(1, "x");
    }
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"An unknown error occurred.\rSupport information: CHere-3"});
    // Outside a catch clause nothing is rethrown: the caller's position is reported.
    ReportAtBoundary(8, "CNowhere.cpp");
    EXPECT_EQ(Messages().back(), "An unknown error occurred.\rSupport information: CNowhere-8");
}

// A member of the family that is not an HxUtil::CErr.
struct Bare : HxUtil::ChainedException {
    HxUtil::ChainedException* Clone() const override { return new Bare(*this); }
};

TEST_F(Report, FamilyMembersOutsideCErrAreRethrownExceptAtTheBoundary) {
    // Answers true if the report function let the Bare out again with its type intact, and false
    // if it returned normally. Had it thrown something else, such as a general_error, that would
    // escape the lambda and fail the test.
    auto reraised = [](auto report) {
        try {
            try {
                throw Bare();
            } catch (...) {
                report();
            }
        } catch (const Bare&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(reraised([] { CQvkError::Report(1, "x"); }));
    EXPECT_TRUE(reraised([] { CQvkError::ReportCErr(1, "x"); }));
    EXPECT_TRUE(reraised([] { ThrowGeneralErrorWithCause(1990u, 1, "x"); }));
    // Checked before the boundary case: the three reporters above rethrew without showing an alert
    // first.
    EXPECT_TRUE(ui::Alerts().empty());
    GuardCallback(kFile, 31, [] { throw Bare(); });
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "An unknown error occurred.\rSupport information: ReportTests-31"});
}

struct UpdaterCall {
    int calls = 0;
    void* wyDoc = nullptr;
    std::string message, product, component, version;
    // Starting at -1 makes the zeros expected later count as values that were really passed.
    int32_t a = -1, b = -1;
};
// Its address also serves as the viewer document in RevisionChain, where it is compared but not
// used as a document.
UpdaterCall gUpdater;

void UpdaterEntry(void* wyDoc, TarvText message, TarvText product, const char* component,
                  TarvText version, int32_t a, int32_t b) {
    // A null text turns into "<null>", so the test can tell it from an empty text.
    auto s = [](TarvText t) {
        return t ? tarv::host::text::ToUTF8(tarv::host::text::Units(t)) : std::string("<null>");
    };
    // The count is read before the assignment replaces the record, so repeated calls add up.
    gUpdater = {gUpdater.calls + 1,         wyDoc,      s(message), s(product),
                component ? component : "", s(version), a,          b};
}

// A revision_error below a general_error, with a document and a component.
general_error RevisionChain(uint32_t version) {
    // The revision_error sits one level down, which makes the tests below depend on the whole
    // chain being searched and not just its top.
    general_error top(1990u, "CSub", 1);
    top.SetCause(revision_error(ErrorDocument{nullptr, &gUpdater}, 2050u,
                                CHxText("Update", TextEncoding::PDFText), HostAtom("Tarvform"),
                                version, "CRev", 1));
    return top;
}

TEST_F(Report, ARevisionErrorOffersTheUpdateInPlaceOfTheDialog) {
    const std::string question = "The signature was made by a newer version.";
    // The user declines: no dialog follows.
    ui::SetScript(ui::Script().Alert(question).Button("No"));
    // The question comes from the error's message id, not from its own text "Update". Declining
    // ends the matter: the single alert is the question, and the general_error on top is not shown
    // either.
    ShowException(RevisionChain(0x70000));
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(ui::Alerts()[0].icon, 4);
    EXPECT_EQ(ui::Alerts()[0].buttons, (std::vector<std::string>{"Yes", "No", ""}));

    // Without the "Updater" table.
    Reboot(tarv::host::HostConfig::Default().Without("Updater"));
    ui::SetScript(ui::Script().Alert(question).Button("Yes").Alert("Updater").Button(1));
    ShowException(RevisionChain(0x70000));
    ASSERT_EQ(ui::Alerts().size(), 2u);
    EXPECT_EQ(ui::Alerts()[1].message, "Updater plug-in is not available.");
    EXPECT_EQ(ui::Alerts()[1].icon, 2);
    EXPECT_TRUE(ui::Failures().empty());

    // With it: entry 1 performs the update.
    for (uint32_t version : {0x70000u, 0xFFFFFFFFu}) {
        Reboot(tarv::host::HostConfig::Default().Grant("Updater", 0x10000));
        // Must follow the Reboot, which brings up a fresh host whose table doesn't have the test's
        // entry yet.
        tarv::host::Host::Get().Find("Updater")->Set<&UpdaterEntry>(1);
        ui::SetScript(ui::Script().Alert(question).Button("Yes"));
        gUpdater = {};
        ShowException(RevisionChain(version));
        // The Reboot also starts the list of alerts afresh, so the count is 1 in both passes.
        EXPECT_EQ(ui::Alerts().size(), 1u);
        EXPECT_EQ(gUpdater.calls, 1);
        EXPECT_EQ(gUpdater.wyDoc, &gUpdater);
        EXPECT_EQ(gUpdater.message, question);
        EXPECT_EQ(gUpdater.product, "Security");
        EXPECT_EQ(gUpdater.component, "Tarvform");
        EXPECT_EQ(gUpdater.version, version == 0x70000 ? "458752" : "");
        EXPECT_EQ(gUpdater.a, 0);
        EXPECT_EQ(gUpdater.b, 0);
        EXPECT_TRUE(ui::Failures().empty());
    }
}

bool gOnlineService = false;
int gSubscriptionRuns = 0;
// The answer tells the reporter whether the error has been dealt with: true suppresses the alert,
// false lets the normal one follow.
bool SubscriptionUpdate(const Rmx::RmxException&) {
    if (!gOnlineService) return false;
    ++gSubscriptionRuns;
    return true;
}

TEST_F(Report, Code1296ShowsTheSubscriptionUpdateOnlyForTheOnlineService) {
    SetSubscriptionUpdateHook(&SubscriptionUpdate);
    for (bool online : {true, false}) {
        gOnlineService = online;
        gSubscriptionRuns = 0;
        // Alerts add up over the two passes, so each pass compares with its own starting count.
        size_t before = ui::Alerts().size();
        GuardCallback(kFile, 1, [] { throw RmxClientException(1296, "R", 1); });
        EXPECT_EQ(gSubscriptionRuns, online ? 1 : 0);
        EXPECT_EQ(ui::Alerts().size(), before + (online ? 0 : 1));
    }
    // The service is online again, so the unchanged count can be due only to the code: 770 doesn't
    // lead to an update.
    gOnlineService = true;
    GuardCallback(kFile, 1, [] { throw RmxClientException(770, "R", 1); }); // another code
    EXPECT_EQ(gSubscriptionRuns, 0);
}

struct Presented {
    int calls = 0;
    bool full = false;
    void* wyDoc = nullptr;
    int32_t errors = 0, firstLinks = 0;
};
Presented gPresented;
bool gPresenterThrows = false;

void Presenter(TarvCab errors, bool full, void* wyDoc) {
    // Adopted ahead of the throw below, so the cab has an owner on the failing path too.
    CHxCab cab = CHxCab::Adopt(errors); // ours now
    if (gPresenterThrows) throw std::runtime_error("no dialog");
    // The outer cab has one entry per error, and each entry is a cab with one key per link of that
    // error's chain.
    CHxCab first = cab.GetCab(0);
    gPresented = {gPresented.calls + 1, full, wyDoc, cab.NumKeys(), first.NumKeys()};
}

TEST_F(Report, TheDialogShowsOverTheDocumentTheChainNames) {
    SetErrorDialogPresenter(&Presenter);
    int doc = 0, other = 0;
    HxUtil::CErr plain("CPlain.cpp", 1);
    EXPECT_EQ(FindWyDocInChain(plain), nullptr);

    general_error top(ErrorDocument{}, 1990u, "CSub", 1); // names no document: the walk goes on
    // The document is named by the lower link only, so finding it proves that the walk goes past a
    // link without one.
    top.SetCause(general_error(ErrorDocument{nullptr, &doc}, 1996u, "CSub", 2));
    EXPECT_EQ(FindWyDocInChain(top), &doc);

    gPresented = {};
    ShowException(plain);
    EXPECT_EQ(gPresented.calls, 1);
    EXPECT_TRUE(gPresented.full);
    EXPECT_EQ(gPresented.wyDoc, nullptr);
    EXPECT_EQ(gPresented.errors, 1);
    ShowException(top);
    EXPECT_EQ(gPresented.wyDoc, &doc);
    // One error with two links: the general_error on top and its cause.
    EXPECT_EQ(gPresented.firstLinks, 2);
    ShowException(top, &other); // a document given wins
    EXPECT_EQ(gPresented.wyDoc, &other);

    ShowErrorListDialog({&plain}, &doc);
    EXPECT_TRUE(gPresented.full);
    // The full form goes with a single error. Two errors in the list turn the flag off, and the
    // cab then has two entries.
    ShowErrorListDialog({&plain, &top}, &doc);
    EXPECT_FALSE(gPresented.full);
    EXPECT_EQ(gPresented.errors, 2);
    // With a presenter set, none of the calls above fell back to an alert.
    EXPECT_EQ(ui::Alerts().size(), 0u);

    // A presenter that throws must not let its exception out of ShowException. A fixed alert takes
    // its place, and the text of the error itself is not shown.
    gPresenterThrows = true;
    ui::SetScript(ui::Script().Alert("CErr::alert error").Button(1));
    ShowException(plain);
    // The flag is global, so it is put back for whatever runs next.
    gPresenterThrows = false;
    EXPECT_EQ(Messages(), std::vector<std::string>{"CErr::alert error"});
}

TEST_F(Report, WithoutADialogSeveralErrorsShareOneAlert) {
    // Without a presenter the texts are joined in list order, with 60 underscores directly after
    // the first text and two carriage returns before the next.
    HxUtil::CErr a("CA.cpp", 1), b("CB.cpp", 2);
    ShowErrorListDialog({&a, &b}, nullptr);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "An unknown error occurred.\rSupport information: CA-1" + std::string(60, '_') +
                  "\r\rAn unknown error occurred.\rSupport information: CB-2"});
}

} // namespace
