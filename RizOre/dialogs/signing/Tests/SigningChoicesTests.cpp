// What the signing workflow reads for the dialog and what the signing choices write: reasons
// (a new one first in the list, an offered or blank one never added), the location falling back
// to the preference, the lock leaving a permission alone, the review a certification needs.
#include "SigningTestSupport.h"

#include <RizOreDialogs/SigningChoices.h>

#include "HostTestRecords.h"

using namespace signtest;

namespace {

// The length comes from strlen, so utf8 must not be null; the location test checks its null case
// before it calls this.
CHxText T(const char* utf8) {
    return CHxText(utf8, static_cast<int32_t>(std::strlen(utf8)), TextEncoding::Utf8);
}

// Reads the preference afresh on each call, so a vector taken earlier stays as the picture from
// before a change and can be compared with a later one.
std::vector<std::string> StoredReasons() {
    CHxCab list = CHxCab::Adopt(GetReasonsPref(*GetRizOreGlobal()));
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.NumKeys(); ++i)
        out.push_back(Utf8(CHxText(list.GetTextRef(i))));
    return out;
}

using SigningChoicesTest = SigningTest;

TEST_F(SigningChoicesTest, ANewReasonGoesFirstAndAnOfferedOrBlankOneIsNotAdded) {
    const std::vector<std::string> before = StoredReasons();
    // Also guards before.front() below, which is undefined on an empty vector.
    ASSERT_FALSE(before.empty()); // the default reasons
    struct Case {
        const char* reason;
        const char* output; // the request's "Reason"
        bool added;
    };
    // The first row points into before's own string, so before must stay unmodified while the
    // cases run. The row that adds a reason comes last, so the others meet the unchanged list.
    const Case cases[] = {
        {before.front().c_str(), before.front().c_str(), false},
        {"   ", "", false},
        {"", "", false},
        {"Read and approved", "Read and approved", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.reason + "\"");
        SigningWorkflow workflow = Workflow();
        ASSERT_TRUE(workflow.hasUserReasons());
        SigningChoices choices(workflow);
        // Taken anew in each case and after the workflow and choices exist, so the comparison
        // shows the effect of setReason alone.
        const std::vector<std::string> was = StoredReasons();
        choices.setReason(T(c.reason));
        EXPECT_EQ(Utf8(CHxText(properties->GetTextRef("Reason"))), c.output);
        std::vector<std::string> now = StoredReasons();
        if (c.added) {
            // An assertion rather than an expectation: std::equal below reads was.size() elements
            // from now.begin() + 1 and would run past the end of a shorter list.
            ASSERT_EQ(now.size(), was.size() + 1);
            EXPECT_EQ(now.front(), c.reason);
            EXPECT_TRUE(std::equal(was.begin(), was.end(), now.begin() + 1));
        } else {
            EXPECT_EQ(now, was);
        }
    }
}

TEST_F(SigningChoicesTest, ANewReasonKeepsEveryStoredTextWhateverItsKey) {
    // Keys 0, 1 and 3 hold a text, a number and a text, with nothing at 2. Adding a reason must
    // carry over both texts in their order, so three entries remain with the new one in front.
    CHxCab stored;
    stored.PutText("0", T("First").Text());
    stored.PutInt("1", 7); // not a text: left out
    stored.PutText("3", T("After a gap").Text());
    Prefs().PutCab("RizOre:Reasons", stored);
    SigningWorkflow workflow = Workflow();
    SigningChoices(workflow).setReason(T("Newest"));
    EXPECT_EQ(StoredReasons(), (std::vector<std::string>{"Newest", "First", "After a gap"}));
}

TEST_F(SigningChoicesTest, LocationFallsBackToThePreferenceOnlyWhenNotGiven) {
    Prefs().PutText("RizOre:Location", T("Stored Town").Text());
    struct Case {
        const char* given; // null: no "location" in the caller's options
        const char* shown;
    };
    // An empty location counts as not given: both null and "" show "Stored Town", and only "Given
    // City" overrides it.
    for (const Case& c : {Case{nullptr, "Stored Town"}, Case{"", "Stored Town"},
                          Case{"Given City", "Given City"}}) {
        // Clears what the previous case put there, so the null case really runs without the key.
        options->RemoveKey("location");
        if (c.given) options->PutText("location", T(c.given).Text());
        EXPECT_EQ(Utf8(Workflow().getLocation()), c.shown) << (c.given ? c.given : "(none)");
    }
    SigningWorkflow workflow = Workflow();
    SigningChoices(workflow).setLocation(T("Written Place"));
    EXPECT_EQ(Utf8(CHxText(properties->GetTextRef("Location"))), "Written Place");
    // The loop's last case left "Given City" in the options, which would win over the preference
    // and hide whether setLocation stored its text there.
    options->RemoveKey("location");
    EXPECT_EQ(Utf8(Workflow().getLocation()), "Written Place");
}

TEST_F(SigningChoicesTest, NotLockingLeavesThePermissionAndLockingMakesItOne) {
    // The third argument is the permission the field starts with, 3 here, a value that locking
    // would replace with 1.
    SigningWorkflow workflow = Workflow(0, false, 3);
    SigningChoices choices(workflow);
    choices.setLockDocument(false);
    EXPECT_EQ(fieldRec.certLevel, 3);
    choices.setLockDocument(true);
    EXPECT_EQ(fieldRec.certLevel, 1);
    // A lock does not pin the level: a permission set afterwards replaces the 1 with 2.
    choices.setPermission(2);
    EXPECT_EQ(fieldRec.certLevel, 2);
}

TEST_F(SigningChoicesTest, WarningSettingsApplyToCertificationsAtOneAndToAllAtTwo) {
    struct Case {
        int32_t setting;
        bool approval, certification;
    };
    // A setting outside the known values, 7 here, behaves like 0 and asks for nothing.
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, true},
                          Case{7, false, false}}) {
        SCOPED_TRACE(c.setting);
        // Both preferences get the same setting, so one pair of expected values serves both
        // queries below.
        Prefs().PutInt("RizOre:RequireReviewWarnings", c.setting);
        Prefs().PutInt("RizOre:ShowDocumentWarnings", c.setting);
        EXPECT_EQ(Workflow(0).requireWarningsReview(), c.approval);
        EXPECT_EQ(Workflow(1).requireWarningsReview(), c.certification);
        EXPECT_EQ(Workflow(0).showDocumentWarnings(), c.approval);
        EXPECT_EQ(Workflow(1).showDocumentWarnings(), c.certification);
    }
}

TEST_F(SigningChoicesTest, TheAppearanceIndexGoesToTheOptionsAndThePreference) {
    SigningWorkflow workflow = Workflow(0, true);
    SigningChoices(workflow).setAppearanceIndex(-1);
    // The fallback of 99 tells a stored -1 from a missing key.
    EXPECT_EQ(appearanceOptions->GetInt("index", 99), -1);
    EXPECT_EQ(Prefs().GetInt("RizOre:APIndex", 99), -1);
    EXPECT_EQ(workflow.getSavedAppearanceIndex(), -1);
}

TEST_F(SigningChoicesTest, AnotherHandlersIdentityIsItsCertificate) {
    std::vector<SigningWorkflow::DigitalID> ids;
    Workflow().getDigitalIDs([&](const SigningWorkflow::DigitalID& id) { ids.push_back(id); },
                             false);
    // Stops the test before ids[0] is read from an empty list.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_FALSE(ids[0].credential);
    EXPECT_EQ(ids[0].needsPassword, 0);
    const HxUtil::CMemBlob der = ids[0].certificate.getEncoded();
    // Built with an explicit size because DER is binary and may contain zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(der.Data()), der.Size()),
              handler->signerDer);
    EXPECT_FALSE(Utf8(ids[0].name).empty());
}

// Another handler logs in through its password callback with the password under "password" in
// a cabinet of its own and no flags; the cabinet and its text are gone after the call.  Without
// a password, or without the callback, the identity is ready at once.
TEST_F(SigningChoicesTest, AnotherHandlersLoginGetsThePasswordInItsCabinet) {
    // The two escaped bytes are one UTF-8 character, so the comparison with call.password also
    // covers text outside ASCII.
    const std::string right = "r\xC3\xA9ght pass";
    struct Case {
        const char* typed; // null: no password
        bool callback;
        int32_t made;
    } const cases[] = {
        {right.c_str(), true, 1}, {"wrong", true, 0}, {nullptr, true, 1}, {"any", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(none)");
        PasswordLogins& logins = PasswordLogins::Get();
        // Runs for every case, since the expectations below count the calls of the current case
        // only. The callback is cleared after it, because Install sets that callback.
        logins.Install(handler->rec, right);
        if (!c.callback) handler->rec.loginWithPassword = nullptr;
        SigningWorkflow workflow = Workflow();
        ASSERT_FALSE(workflow.IsDefaultHandler());
        osutil::SecretBytes password;
        if (c.typed) password.Append(c.typed, std::strlen(c.typed));
        // Counted once the workflow exists, so cabinets it holds do not matter and one left behind
        // by login would raise the number.
        const size_t cabinets = tarv::host::cab::LiveCabs();
        const SigningWorkflow::DigitalID id;
        EXPECT_EQ(SigningChoices(workflow).login(id, c.typed ? &password : nullptr), c.made);
        EXPECT_EQ(tarv::host::cab::LiveCabs(), cabinets);
        // In these cases login answers 1 without calling the handler, so there is no call record
        // to inspect.
        if (!c.typed || !c.callback) {
            EXPECT_TRUE(logins.calls.empty());
            continue;
        }
        ASSERT_EQ(logins.calls.size(), 1u);
        const PasswordLogin& call = logins.calls[0];
        EXPECT_EQ(call.engine, handler->rec.engine);
        EXPECT_EQ(call.document, static_cast<void*>(doc.Doc()));
        EXPECT_EQ(call.flags, 0);
        EXPECT_EQ(call.keys, 1);
        EXPECT_EQ(call.password, c.typed);
        EXPECT_NE(call.cabinet, nullptr);
        EXPECT_FALSE(tarv::host::text::IsText(call.text));
    }
}

// Another handler's identity asks for a password only when the handler's signer waits for a
// password log-in and the handler takes one.
TEST_F(SigningChoicesTest, AnotherHandlersIdentityNeedsAPasswordForAPasswordLogIn) {
    struct Case {
        uint32_t loginState;
        bool callback;
        int32_t needs;
    } const cases[] = {{3, true, 1}, {3, false, 0}, {1, true, 0}, {2, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loginState) + (c.callback ? " with" : " without"));
        PasswordLogins::Get().Install(handler->rec, "");
        if (!c.callback) handler->rec.loginWithPassword = nullptr;
        SigningWorkflow workflow = Workflow();
        // Set after the workflow is built: the expected answers hold only if getDigitalIDs reads
        // the state when it lists the identities, not when the workflow is constructed.
        request.loginState = c.loginState;
        std::vector<int32_t> needs;
        workflow.getDigitalIDs(
            [&](const SigningWorkflow::DigitalID& id) { needs.push_back(id.needsPassword); },
            false);
        // The braces make a vector of one element, even for 0, so this also checks that exactly
        // one identity was listed.
        EXPECT_EQ(needs, std::vector<int32_t>{c.needs});
    }
}

} // namespace
