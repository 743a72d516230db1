// The store over handlers of its own making: the set's order and duplicates, favourites,
// failing handlers, filters, reserved identifiers; and the password handler's descriptions.
#include "PolicyTestSupport.h"

#include "CPrefsCab.h"

#include <map>

namespace {

using namespace policytest;

// A handler whose policies and answers the test sets.
struct FakeHandler {
    // The store keeps the address of this record, not a copy, so a FakeHandler must stay where it
    // is while it is registered.
    SPHandlerProcs rec;
    std::vector<CHxCab> policies;
    int32_t policiesResult = 0;
    int32_t deleteResult = 0;
    std::vector<std::string> deleted;
};
// Ordered by atom, because the context functions below pick a fake by its place in this map. It
// outlives a single test, so TearDown has to empty it.
std::map<TarvAtom, FakeHandler*>& Fakes() {
    static std::map<TarvAtom, FakeHandler*> fakes;
    return fakes;
}
FakeHandler* FakeOf(void* context) {
    return static_cast<FakeHandler*>(context);
}

// GetContext takes no argument and so cannot tell which handler is meant. Each fake therefore
// needs its own function, and these two serve the smallest atom and the next one. The place is
// looked up at each call, not when the fake is made.
extern "C" void* FakeContext0() { return Fakes().begin()->second; }
extern "C" void* FakeContext1() { return std::next(Fakes().begin())->second; }
extern "C" int32_t FakePolicies(void* context, TarvCab* out) {
    FakeHandler* f = FakeOf(context);
    CHxCab list;
    list.EnsureCab();
    int k = 0;
    // Keys count up from "0" without a gap. With two policies the list holds cabinets under "0"
    // and "1" and the number 7 under "2".
    for (const CHxCab& p : f->policies)
        secpolicy::PutCabCopy(list, std::to_string(k++).c_str(), p.Cab());
    list.PutInt(std::to_string(k).c_str(), 7); // not a cabinet: skipped
    *out = list.Handover();
    // The list is filled even when the result reports a failure, so a policy missing from the
    // store afterwards is missing because of the result, not because of an empty list.
    return f->policiesResult;
}
// The identifier is noted before the answer is given, so a refused delete leaves its trace too.
extern "C" int32_t FakeDelete(void* context, const char* id) {
    FakeOf(context)->deleted.push_back(id);
    return FakeOf(context)->deleteResult;
}

class PolicyStore : public PolicyHost {
protected:
    // Records are unregistered while they still exist and before the base class takes its host
    // down. The fakes themselves are freed later, in the destructor, which runs after TearDown.
    void TearDown() override {
        for (auto* f : owned_)
            SecPolicy_UnregisterHandler(&f->rec);
        // Without this the next test would find pointers to freed fakes, and its first fake would
        // not see a map of size 1.
        Fakes().clear();
        PolicyHost::TearDown();
    }
    // Two handlers of their own, "Aaa.Test" with the smaller atom.
    FakeHandler& Fake(const char* name) {
        // The vector holds pointers, so its growth moves no fake. The addresses given to the map
        // and to the store stay good until the destructor.
        owned_.push_back(std::make_unique<FakeHandler>().release());
        FakeHandler& f = *owned_.back();
        f.rec.handler = Atom(name);
        // This entry must precede the choice of context function: the size counts the new fake, so
        // the first gets 1 and FakeContext0, the second gets 2 and FakeContext1. Fakes must
        // therefore be made in ascending order of atoms, at most two in a test.
        Fakes()[f.rec.handler] = &f;
        f.rec.GetContext = Fakes().size() == 1 ? &FakeContext0 : &FakeContext1;
        f.rec.GetPolicies = &FakePolicies;
        f.rec.DeletePolicy = &FakeDelete;
        EXPECT_TRUE(SecPolicy_RegisterHandler(&f.rec));
        return f;
    }
    // Category 2 is expressed by leaving the key out, which lets the tests check that a policy
    // without SP_Category is treated as category 2.
    static CHxCab Policy(const char* id, const char* handler, int32_t category = 2) {
        CHxCab p;
        p.PutString("SP_Id", id);
        p.PutAtom("SP_Handler", Atom(handler));
        p.PutText("SP_Name", T(id).Text());
        if (category != 2) p.PutInt("SP_Category", category);
        return p;
    }
    static CHxCab FavoritesPref() {
        return CHxCab::Adopt(SecPolicy_GetPrefs().GetCab("Qvkline:SP_Favorites"));
    }
    std::vector<FakeHandler*> owned_;
    ~PolicyStore() override {
        for (auto* f : owned_)
            delete f;
    }
};

TEST_F(PolicyStore, TheHandlerWithTheSmallerAtomWinsADuplicateId) {
    FakeHandler& first = Fake("Aaa.Test");
    FakeHandler& second = Fake("Bbb.Test");
    ASSERT_LT(first.rec.handler, second.rec.handler);
    first.policies.push_back(Policy("dup", "Aaa.Test"));
    second.policies.push_back(Policy("dup", "Bbb.Test"));
    SecPolicy_ReloadPolicies(Store(), false);
    EXPECT_EQ(SecPolicy_Find(Store(), "dup")->GetAtom("SP_Handler", 0), first.rec.handler);
    // A second record under a taken atom leaves the first.
    SPHandlerProcs other;
    other.handler = first.rec.handler;
    // The answer is not looked at here; the comparison of addresses below shows which record the
    // store kept.
    SecPolicy_RegisterHandler(&other);
    EXPECT_EQ(Store().handlers[first.rec.handler], &first.rec);
}

// A second start-up registers the sub-plug-in's handlers again: the store must hold the new
// records, never the freed ones.
TEST_F(PolicyStore, RegisteringTheHandlersAgainReplacesTheirRecords) {
    secpolicy::SecPolicy_RegisterStandardHandler();
    secpolicy::SecPolicy_RegisterRizOreHandler();
    secpolicy::SecPolicy_RegisterKvtHandler();
    SecPolicy_ReloadPolicies(Store(), false);
    for (const char* name :
         {secpolicy::kStandardName, secpolicy::kRizOreName, secpolicy::kKvtName}) {
        SPHandlerProcs* h = Store().handlers[Atom(name)];
        ASSERT_NE(h, nullptr) << name;
        // The atom is read through the stored pointer, so a stale record shows as a wrong atom or
        // as an access to freed memory.
        EXPECT_EQ(h->handler, Atom(name)) << name;
    }
}

// Category 0 marks a policy by default and category 2 does not. "said-no" has category 0 as well,
// so its missing mark can come only from the preference, which must be written before the reload.
TEST_F(PolicyStore, FavouriteMarksFollowCategoryAndPreference) {
    FakeHandler& f = Fake("Aaa.Test");
    f.policies = {Policy("cat0", "Aaa.Test", 0), Policy("cat2", "Aaa.Test"),
                  Policy("said-no", "Aaa.Test", 0)};
    {
        CHxCab prefs, entry;
        entry.PutString("Id", "said-no");
        entry.PutBool("IsFavorite", false);
        prefs.PutCab("0", entry.Handover());
        SecPolicy_GetPrefs().PutCab("Qvkline:SP_Favorites", prefs);
    }
    SecPolicy_ReloadPolicies(Store(), false);
    EXPECT_TRUE(SecPolicy_IsFavorite(Store(), "cat0"));
    EXPECT_FALSE(SecPolicy_IsFavorite(Store(), "cat2"));
    EXPECT_FALSE(SecPolicy_IsFavorite(Store(), "said-no"));
    // The preference lists every non-temporary policy, hidden ones too.
    CHxCab fav = FavoritesPref();
    std::vector<std::string> ids;
    // The walk stops at the first missing number, so a gap in the list would shorten ids and fail
    // the comparison below.
    for (int32_t i = 0; fav.HasKey(std::to_string(i).c_str()); ++i) {
        CHxCab e = CHxCab::Borrow(secpolicy::SubCab(fav, std::to_string(i).c_str()));
        ids.push_back(secpolicy::StringOf(e, "Id"));
        EXPECT_TRUE(e.HasKey("Handler"));
        if (ids.back() == "cat0") {
            EXPECT_EQ(NameOf(e.GetTextRef("Name")), "cat0");
        }
    }
    // The expected order is that of the identifiers' bytes, in which capitals precede small
    // letters: "SP_STD_default" comes before "cat0". Unmarked policies such as "cat2" are listed
    // as well.
    EXPECT_EQ(ids, (std::vector<std::string>{"SP_PKI_default", "SP_STD_default", "cat0", "cat2",
                                             "said-no"}));
}

// "mine" has category 2 and would return unmarked by default. Its mark after the third reload
// therefore proves that the preference survived the reload in which the policy was absent.
TEST_F(PolicyStore, AFailingHandlerLosesNoFavouriteMarks) {
    FakeHandler& f = Fake("Aaa.Test");
    f.policies = {Policy("mine", "Aaa.Test")};
    SecPolicy_ReloadPolicies(Store(), false);
    SecPolicy_SetFavorite(Store(), "mine", true);
    f.policiesResult = 1;
    SecPolicy_ReloadPolicies(Store(), false); // quiet: no alert is expected
    EXPECT_EQ(SecPolicy_Find(Store(), "mine"), nullptr);
    f.policiesResult = 0;
    SecPolicy_ReloadPolicies(Store(), false);
    EXPECT_TRUE(SecPolicy_IsFavorite(Store(), "mine"));
}

TEST_F(PolicyStore, TheEleventhFavouriteWorthyPolicyIsNotMarked) {
    std::vector<std::string> ids;
    for (int i = 0; i < 9; ++i) { // with the two built-ins: ten favourites after eight
        CHxCab p = PasswordPolicy("P" + std::to_string(i));
        std::string id;
        // No call sets a mark here: creation itself marks the policy while there is room. The two
        // built-ins and ids[0] to ids[7] make ten, so ids[8] is created but stays unmarked.
        SecPolicy_CreatePolicy(Store(), p, &id);
        ids.push_back(id);
    }
    EXPECT_TRUE(SecPolicy_IsFavorite(Store(), ids[7]));
    EXPECT_FALSE(SecPolicy_IsFavorite(Store(), ids[8]));
}

TEST_F(PolicyStore, ListingSkipsTemporaryAndHiddenPolicies) {
    FakeHandler& f = Fake("Aaa.Test");
    // Both have category 0 and would count as favourites, so nothing but their flags can keep them
    // out of the list.
    CHxCab temp = Policy("temp", "Aaa.Test", 0), hidden = Policy("hidden", "Aaa.Test", 0);
    temp.PutBool("SP_IsTemporary", true);
    hidden.PutBool("SP_IsHidden", true);
    CHxCab target = Policy("target", "Aaa.Test");
    target.PutInt("SP_Target", 3);
    f.policies = {temp, hidden, target};
    CHxCab favorites;
    favorites.PutBool("SP_IsFavorite", true);
    // Just the absence of the two is checked, since the built-in policies may rightly appear among
    // the favourites.
    for (const std::string& id : Listed(favorites))
        EXPECT_TRUE(id != "temp" && id != "hidden") << id;
    CHxCab byTarget;
    byTarget.PutInt("SP_Target", 3);
    EXPECT_EQ(Listed(byTarget), (std::vector<std::string>{"target"}));
    CHxCab byHandler;
    // All three policies belong to this handler, so the filter alone would let "temp" and "hidden"
    // through.
    byHandler.PutAtom("SP_Handler", f.rec.handler);
    EXPECT_EQ(Listed(byHandler), (std::vector<std::string>{"target"}));
    CHxCab cat2;
    // "target" carries no SP_Category, so this match rests on 2 being the value assumed for a
    // missing key.
    cat2.PutInt("SP_Category", 2);
    EXPECT_EQ(Listed(cat2), (std::vector<std::string>{"target"}));
}

TEST_F(PolicyStore, ADeleteTheHandlerRefusesKeepsThePolicy) {
    FakeHandler& f = Fake("Aaa.Test");
    f.policies = {Policy("kept", "Aaa.Test", 0)};
    f.deleteResult = 2;
    // There is no reload call in this test: the policy was given to the fake after its
    // registration, and the delete has to fetch it first.
    SecPolicy_Delete(Store(), "kept");
    EXPECT_NE(SecPolicy_Find(Store(), "kept"), nullptr);
    // The handler was asked exactly once, and its non-zero answer is what kept the policy.
    EXPECT_EQ(f.deleted, (std::vector<std::string>{"kept"}));
    EXPECT_THROW(SecPolicy_Delete(Store(), "unknown"), general_error);
}

// The copy a new certificate security starts from: the stored policy loaded on demand, which
// the copy's changes leave alone; an unknown identifier raises.
TEST_F(PolicyStore, APolicyCopyLeavesTheStoredPolicyAlone) {
    CHxCab copy = SecPolicy_GetPolicyCopy(Store(), "SP_PKI_default");
    EXPECT_EQ(copy.GetAtom("SP_Handler", 0), Atom("Orvane.RizOre"));
    copy.PutBool("SP_IsTemporary", true);
    EXPECT_FALSE(SecPolicy_Find(Store(), "SP_PKI_default")->GetBool("SP_IsTemporary", false));
    EXPECT_THROW(SecPolicy_GetPolicyCopy(Store(), "unknown"), general_error);
}

TEST_F(PolicyStore, TheServerHandlerAnswersItsReservedId) {
    SPHandlerProcs* h = SecPolicy_HandlerFor(Store(), "orvane_secure_for_recipients");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->handler, Atom("Orvane.Kvt"));
    EXPECT_EQ(SecPolicy_HandlerFor(Store(), "SP_STD_default")->handler, Atom("Standard"));
    // An identifier nobody answers to gives null here, whereas deleting or copying an unknown
    // policy raises.
    EXPECT_EQ(SecPolicy_HandlerFor(Store(), "nobody"), nullptr);
    // Without a server no server policy is listed.
    CHxCab kvt;
    kvt.PutAtom("SP_Handler", Atom("Orvane.Kvt"));
    EXPECT_TRUE(Listed(kvt).empty());
    // The server's answer: 0 without a server, 2 for plain http unless allowed, else 1 (no
    // client to ask).
    const SPHandlerProcs* server = Store().handlers[Atom("Orvane.Kvt")];
    const struct {
        const char* url;
        bool allowHttp;
        int32_t answer;
    } cases[] = {{"", false, 0},
                 {"https://policies.example.invalid", false, 1},
                 {"http://policies.example.invalid", false, 2},
                 {"HTTP://policies.example.invalid", false, 2},
                 {"http://policies.example.invalid", true, 1}};
    // Each row writes both preferences, so nothing carries over from the row before. The row in
    // capitals shows that the scheme is compared without regard to case.
    for (const auto& c : cases) {
        CPrefsCab security("Security");
        security.PutText("Rmx:ServerURL", CHxText(c.url, TextEncoding::Viewer8Bit).Text());
        security.PutBool("Rmx:AllowConnectViaHTTP", c.allowHttp);
        TarvCab out = nullptr;
        EXPECT_EQ(server->GetPolicies(nullptr, &out), c.answer) << c.url;
        // The temporary takes over whatever list came back and releases it at once, whatever the
        // answer was.
        CHxCab::Adopt(out);
        // A null result pointer gives 1 in each row, even in the first, where the missing server
        // would otherwise give 0.
        EXPECT_EQ(server->GetPolicies(nullptr, nullptr), 1);
    }
}

TEST_F(PolicyStore, HandlerFailuresCarryTheirKind) {
    const SPHandlerProcs* standard = Store().handlers[Atom("Standard")];
    try {
        SecPolicy_ThrowHandlerError(standard, nullptr, 1);
        FAIL();
    } catch (const sec_policy_error& e) {
        EXPECT_EQ(e.Kind(), 1);
        EXPECT_EQ(Utf8(e.Message()), Utf8(CHxText(uint16_t(470))));
    }
    // Nothing is filled in here, so the error has to fall back on the general message, 470, while
    // still carrying the kind passed in.
    SPHandlerProcs bare;
    try {
        SecPolicy_ThrowHandlerError(&bare, nullptr, 2);
        FAIL();
    } catch (const sec_policy_error& e) {
        EXPECT_EQ(e.Kind(), 2);
        EXPECT_EQ(e.MessageId(), 470u);
    }
    // Result 0 means success and must raise nothing.
    EXPECT_NO_THROW(SecPolicy_ThrowHandlerError(&bare, nullptr, 0));
}

// What the password handler writes for showing a policy.
TEST_F(PolicyStore, PasswordDescriptions) {
    // The rows differ in few bits so that each text can be traced: 0x120 gives ANNOT_FILL, and
    // adding 0x8 for 0x128 gives CHANGE_ALL. The version depends on method as well as revision:
    // revision 4 yields 6 with method 2 but 7 with method 3.
    const struct {
        int32_t revision, method, perms;
        const char* change; // null: no change text
        const char* printing;
        int32_t version;
    } cases[] = {
        {2, 2, 0x528, "IDS_USER_PERMS_CHANGE_DOC_ASSEMBLY", "IDS_USER_PERMS_PRINT_NONE", 3},
        {3, 2, 0x8, nullptr, "IDS_USER_PERMS_PRINT_NONE", 5},
        {4, 2, 0, "IDS_USER_PERMS_CHANGE_NONE", "IDS_USER_PERMS_PRINT_NONE", 6},
        {4, 3, 0x804, "IDS_USER_PERMS_CHANGE_NONE", "IDS_USER_PERMS_PRINT_PS", 7},
        {5, 2, 0x104, "IDS_USER_PERMS_CHANGE_FORM_FILL", "IDS_USER_PERMS_PRINT_BASIC", 9},
        {5, 2, 0x120, "IDS_USER_PERMS_CHANGE_ANNOT_FILL", "IDS_USER_PERMS_PRINT_NONE", 9},
        {5, 2, 0x128, "IDS_USER_PERMS_CHANGE_ALL", "IDS_USER_PERMS_PRINT_NONE", 9},
    };
    for (auto& c : cases) {
        CHxCab p = PasswordPolicy("D", c.revision, c.perms);
        {
            // The borrowed cabinet is the one inside p, so the method written here is what the
            // handler reads below.
            CHxCab d = CHxCab::Borrow(secpolicy::SubCab(p, "SP_HandlerData"));
            d.PutInt("EncryptionMethod", c.method);
        }
        CHxCab out;
        // The handler writes into a cabinet it is given, so one must exist before the call.
        out.EnsureCab();
        ASSERT_EQ(secpolicy::STDHandler_DescribePolicy(nullptr, p.Cab(), 1, out.Cab()), 0);
        SCOPED_TRACE(c.perms);
        // A row without a change text expects an empty string, which is also what a missing key
        // reads as. The null is replaced first because a std::string cannot be compared with a
        // null pointer.
        EXPECT_EQ(secpolicy::StringOf(out, "SP_ChangeText"), c.change ? c.change : "");
        EXPECT_EQ(secpolicy::StringOf(out, "SP_PrintingText"), c.printing);
        EXPECT_EQ(out.GetInt("SP_MinTarvixVersion", 0), c.version);
        EXPECT_EQ(secpolicy::StringOf(out, "SP_OpenPasswordText"), "IDS_REQUIRED");
        EXPECT_EQ(NameOf(out), "D");
    }
    CHxCab out;
    out.EnsureCab();
    // The same call with 3 in place of 1 as its third argument is refused with result 1.
    EXPECT_EQ(secpolicy::STDHandler_DescribePolicy(nullptr, PasswordPolicy("R").Cab(), 3,
                                                   out.Cab()),
              1);
}

TEST(FlattenLineBreaks, EachBreakBecomesOneBlank) {
    // A carriage return followed by a line feed counts as one break, other breaks count singly:
    // "\n\r\r\n" splits into "\n", "\r" and "\r\n", hence three blanks.
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb", "a b"}, {"a\rb", "a b"}, {"a\nb", "a b"}, {"\n\r\r\n", "   "}, {"ab", "ab"}};
    // The pair is copied because the function changes its argument in place and the table is
    // const.
    for (auto [in, want] : cases) {
        secpolicy::SecPolicy_FlattenLineBreaks(in);
        EXPECT_EQ(in, want);
    }
}

} // namespace
