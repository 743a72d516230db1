// Sessions: the nesting limit of verifications, the active-session holders (a holder below the
// top goes without leaving its session on the stack), the original time stamp handed down on
// pop, and the value behaviour of the session objects: copies, clones, swaps, property results.
#include "PkiTestSupport.h"

#include <HxPKI/CertGraph.h>
#include <HxPKI/Sessions.h>

#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>

using namespace pkitest;
using HxPKI::CActiveVerSessionHolder;
using HxPKI::CDocSigSession;
using HxPKI::CDocVerSession;
using HxPKI::Context;
using HxPKI::CPropAttributes;
using HxPKI::IDocVerSession;
using HxUtil::CCab;

namespace {

// Drives the session stacks of a Context and the session objects themselves through their public
// calls. Contexts hold raw pointers, so most tests keep ownership in a unique_ptr, a local
// variable or a holder and check that a session has left the stack before it dies. The
// verification limit comes from the HxPKI preferences and is cached outside any one Context; a
// test that changes the preference must reset the cache before the change counts. The later tests
// need no Context and compare copies, clones and swaps by address, class and content.
class SessionTest : public PkiTest {
protected:
    // Writes the preference and drops the cached limit in one step; without the reset a limit that
    // was read earlier would stay in force.
    void SetLimit(int32_t limit) {
        CCab verify;
        verify.PutInt("MaxVerifySession", limit);
        Section("HxPKI").PutCab("Verify", verify);
        Context::ResetVerifySessionLimit();
    }
    // How many verification sessions a context takes before it refuses one.
    static uint32_t Capacity() {
        // Pushes until the context refuses and answers how many pushes went through.
        Context context;
        // Sessions are held by pointer so that their addresses, which the context keeps, survive a
        // growing vector.
        std::vector<std::unique_ptr<CDocVerSession>> sessions;
        for (;;) {
            sessions.push_back(std::make_unique<CDocVerSession>("Doc", nullptr));
            const uint32_t code =
                CodeOf([&] { context.PushActiveVerSession(sessions.back().get()); });
            // A nonzero code means the push threw. The refused session is already in the vector,
            // hence the minus one: with a limit of 2 the third push fails, the vector holds 3, and
            // the answer is 2.
            if (code) {
                EXPECT_EQ(code, HxPKI::kErrNestingLimit);
                EXPECT_EQ(context.ActiveVerSessionCount(), sessions.size() - 1)
                    << "stack unchanged";
                return static_cast<uint32_t>(sessions.size() - 1);
            }
            // Ends the loop if no limit ever takes hold, so that a broken limit shows as a wrong
            // number instead of a hang.
            if (sessions.size() > 1000) return 1000;
        }
    }
};

TEST_F(SessionTest, NestingLimit) {
    // An empty preference leaves the setting unwritten, which is a different case from a written
    // 0: the first gives the default of five, the second refuses even the first push.
    struct Case {
        const char* name;
        std::optional<int32_t> preference;
        uint32_t capacity;
    } const cases[] = {
        {"absent: five", std::nullopt, 5},
        {"zero refuses every push", 0, 0},
        {"two", 2, 2},
        {"negative: the hard bound", -1, HxPKI::kMaxVerifySessionBound},
        {"above the bound: the bound", 100000, HxPKI::kMaxVerifySessionBound},
    };
    for (const Case& c : cases) {
        Restart();
        // This tests whether a value is present, not whether it is nonzero, so the zero row does
        // write its preference.
        if (c.preference) SetLimit(*c.preference);
        EXPECT_EQ(Capacity(), c.capacity) << c.name;
    }
}

// Uses its own try block because the file and line carried by the exception are checked as well as
// its code.
TEST_F(SessionTest, SixthNestedVerificationFails) {
    Context context;
    std::vector<std::unique_ptr<CDocVerSession>> sessions;
    for (int i = 0; i < 5; ++i) {
        sessions.push_back(std::make_unique<CDocVerSession>("Doc", nullptr));
        context.PushActiveVerSession(sessions.back().get());
    }
    CDocVerSession sixth("CRL", nullptr);
    try {
        context.PushActiveVerSession(&sixth);
        // A push that does not throw would skip the catch block and its checks, so it has to be
        // reported here.
        ADD_FAILURE() << "the sixth push went through";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x30000243u);
        EXPECT_STREQ(e.File(), "Context");
        EXPECT_EQ(e.Line(), 354);
    }
    // The refused push must leave the fifth session on top.
    EXPECT_EQ(context.GetActiveVerSession(), sessions.back().get());
    // The limit was read once: a changed preference does not count before a reset.
    SetLimit(0);
    // SetLimit has already reset the cache, so this call reads the new 0, even though five
    // sessions are still on the stack.
    EXPECT_EQ(Context::VerifySessionLimit(), 0u);
    // The cached limit outlives this test's Context, so the 0 is dropped from the cache before the
    // test ends.
    Context::ResetVerifySessionLimit();
}

TEST_F(SessionTest, LimitIsReadOncePerProcess) {
    EXPECT_EQ(Context::VerifySessionLimit(), 5u);
    CCab verify;
    verify.PutInt("MaxVerifySession", 1);
    // Written directly and not through SetLimit, whose reset would hide the caching that is tested
    // here.
    Section("HxPKI").PutCab("Verify", verify);
    EXPECT_EQ(Context::VerifySessionLimit(), 5u);
    Context::ResetVerifySessionLimit();
    EXPECT_EQ(Context::VerifySessionLimit(), 1u);
}

TEST_F(SessionTest, StacksStartEmptyAndRefuseEmptyPops) {
    Context context;
    EXPECT_EQ(context.GetActiveSigSession(), nullptr);
    EXPECT_EQ(context.GetActiveVerSession(), nullptr);
    // Popping an empty stack is an error, while asking for the active session of an empty stack
    // just gives null.
    EXPECT_EQ(CodeOf([&] { context.PopActiveVerSession(); }), HxPKI::kErrInternal);
    EXPECT_EQ(CodeOf([&] { context.PopActiveSigSession(); }), HxPKI::kErrInternal);

    CDocSigSession a("Doc", nullptr), b("Doc", nullptr);
    EXPECT_EQ(context.PushActiveSigSession(&a), nullptr);
    // A push answers the session that was on top before it, or null for the first one.
    EXPECT_EQ(context.PushActiveSigSession(&b), &a);
    EXPECT_EQ(context.GetActiveSigSession(), &b);
    // Takes out the lower of two sessions. The top stays b, and the pop that follows must empty
    // the stack and not bring a back.
    EXPECT_TRUE(context.RemoveActiveSigSession(&a));
    EXPECT_EQ(context.PopActiveSigSession(), &b);
    EXPECT_EQ(context.GetActiveSigSession(), nullptr);
}

TEST_F(SessionTest, PopHandsTheOriginalTimeStampDown) {
    Context context;
    CDocVerSession outer("Doc", nullptr), inner("TSP", nullptr);
    // Gives the outer session a verification time, which the time stamp handed down by the pop has
    // to displace.
    outer.GetSigVerInfo().setVerificationTime(
        HxPKI::CSigVerInfoVerificationTime(Blob("20240101000000Z")));
    inner.GetSigVerInfo().Cab().PutBinary("OrigTimeStamp", Blob("token"));
    // A second entry beside the time stamp, to show that the pop does not copy the whole cabinet.
    inner.GetSigVerInfo().Cab().PutBinary("CRL", Blob("not handed on"));
    context.PushActiveVerSession(&outer);
    EXPECT_EQ(context.PushActiveVerSession(&inner), &outer);
    EXPECT_EQ(context.PopActiveVerSession(), &inner);
    const CCab& cab = outer.GetSigVerInfo().Cab();
    // The token changes its key on the way: OrigTimeStamp of the inner session becomes TimeStamp
    // of the outer one.
    EXPECT_EQ(Str(cab.GetBinary("TimeStamp")), "token");
    EXPECT_FALSE(cab.KnownKey("Time"));
    EXPECT_FALSE(cab.KnownKey("CRL"));
    // The last session hands nothing on.
    outer.GetSigVerInfo().Cab().PutBinary("OrigTimeStamp", Blob("x"));
    // With no session underneath there is no receiver, and the pop must still succeed.
    EXPECT_EQ(context.PopActiveVerSession(), &outer);
}

// A verification session that counts its deletions.
struct CountedSession : CDocVerSession {
    // Keeps a reference to the caller's counter, so the counter has to be declared before whatever
    // owns the session.
    explicit CountedSession(int& deleted) : CDocVerSession("CRL", nullptr), deleted_(deleted) {}
    ~CountedSession() override { ++deleted_; }
    int& deleted_;
};

// A holder pushes in its constructor and pops and deletes at the end of its scope.
TEST_F(SessionTest, HoldersPushPopAndDelete) {
    Context context;
    int deleted = 0;
    {
        CActiveVerSessionHolder<IDocVerSession> holder(context, new CountedSession(deleted));
        EXPECT_EQ(context.GetActiveVerSession(), holder.get());
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(context.GetActiveVerSession(), nullptr);

    SetLimit(0);
    // The push fails inside the holder's constructor, so the holder's destructor does not run. The
    // constructor itself has to delete the session it was given, and the counter going from 1 to 2
    // proves it.
    EXPECT_EQ(CodeOf([&] {
                  CActiveVerSessionHolder<IDocVerSession> h(context, new CountedSession(deleted));
              }),
              HxPKI::kErrNestingLimit);
    EXPECT_EQ(deleted, 2) << "a refused session is deleted";
}

TEST_F(SessionTest, HolderBelowTheTopLeavesNothingDangling) {
    Context context;
    int deleted = 0;
    // Holders on the heap can be destroyed out of their nesting order, here the outer one first.
    auto outer = std::make_unique<CActiveVerSessionHolder<IDocVerSession>>(
        context, new CountedSession(deleted));
    // A holder for another session interface, working on the same stack as the first.
    auto inner = std::make_unique<CActiveVerSessionHolder<HxPKI::IRevocationVerSession>>(
        context, new HxPKI::CRevocationVerSession("OCSP", nullptr));
    IDocVerSession* innerSession = inner->get();
    // The outer session is below the top. A plain pop here would take off the inner session and
    // leave a pointer to the deleted outer one.
    outer.reset();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(context.ActiveVerSessionCount(), 1u);
    EXPECT_EQ(context.GetActiveVerSession(), innerSession);
    inner.reset();
    EXPECT_EQ(context.ActiveVerSessionCount(), 0u);
}

// A released session leaves the stack wherever it sits, so deleting it leaves nothing dangling;
// the sessions above and below it stay in their order.
TEST_F(SessionTest, ReleaseTakesTheSessionOffTheStackWhereverItSits) {
    // The stack goes from Doc, CRL, OCSP to Doc, OCSP, then to Doc, then to empty.
    Context context;
    CActiveVerSessionHolder<IDocVerSession> outer(context, new CDocVerSession("Doc", nullptr));
    CActiveVerSessionHolder<IDocVerSession> middle(context, new CDocVerSession("CRL", nullptr));
    CActiveVerSessionHolder<IDocVerSession> inner(context, new CDocVerSession("OCSP", nullptr));
    IDocVerSession* const innermost = inner.get();
    // Release hands ownership to the caller and empties the holder, so the holder's own destructor
    // has nothing left to pop or delete.
    std::unique_ptr<IDocVerSession> released(middle.Release());
    EXPECT_EQ(middle.get(), nullptr);
    EXPECT_EQ(context.ActiveVerSessionCount(), 2u) << "the middle one is taken out";
    EXPECT_EQ(context.GetActiveVerSession(), innermost);
    // Removing a session that is not on the stack answers false and does not throw, unlike a pop
    // of an empty stack.
    EXPECT_FALSE(context.RemoveActiveVerSession(released.get())) << "it is no longer there";
    released.reset();
    std::unique_ptr<IDocVerSession> top(inner.Release());
    EXPECT_EQ(context.ActiveVerSessionCount(), 1u) << "the innermost one is popped";
    EXPECT_EQ(context.GetActiveVerSession(), outer.get());
    std::unique_ptr<IDocVerSession> last(outer.Release());
    EXPECT_EQ(context.ActiveVerSessionCount(), 0u);
}

// --- session objects ---

// A graph that only counts its copies.
class FakeGraph : public HxPKI::ICertGraph {
public:
    explicit FakeGraph(int tag) : tag(tag) {}
    // Each clone adds 100 to the tag, so the tag tells how many copies lie between a graph and the
    // first one: 1, then 101, then 201.
    ICertGraph* Clone() const override { return new FakeGraph(tag + 100); }
    HxUtil::CIterator<HxPKI::ICertChain> ChainsBegin() override { return {}; }
    HxUtil::CIterator<HxPKI::ICertChain> ChainsEnd() override { return {}; }
    HxUtil::CIterator<HxPKI::ICertChain> AddChain() override { return {}; }
    HxUtil::CIterator<ICertGraph> SubGraphsBegin() override { return {}; }
    HxUtil::CIterator<ICertGraph> SubGraphsEnd() override { return {}; }
    // Ownership of the sub-graph passes to this call, which has nowhere to keep it.
    void AddSubGraph(ICertGraph* g) override { delete g; }
    // The return type is a reference and there is no cabinet to refer to, so a call ends in an
    // exception.
    HxUtil::CCab& GetResults() override { throw 1; }
    void SetValidationTime(const HxUtil::CTime&) override {}
    HxUtil::CTime GetValidationTime() const override { return HxUtil::CTime(); }
    int tag;
};

// The default status 2 is also the status of a new session.
CPropAttributes Result(const char* id, int32_t status = 2) {
    CPropAttributes r;
    CPropAttributes::SetID(r.GetCab(), HxUtil::CText(id));
    CPropAttributes::SetStatus(r.GetCab(), status);
    return r;
}

// The distance is unsigned; the cast lets the tests compare it with plain int literals.
int Count(HxPKI::PropIterator it, const HxPKI::PropIterator& end) {
    return static_cast<int>(HxUtil::Distance(it, end));
}

TEST_F(SessionTest, NewSessions) {
    CDocVerSession ver("Doc", nullptr);
    EXPECT_EQ(ver.GetName(), "Doc");
    EXPECT_EQ(ver.GetSigKind(), -1);
    EXPECT_EQ(ver.GetSignatureStatus(), 2);
    EXPECT_EQ(ver.GetGraphStatus(), 2);
    EXPECT_EQ(ver.GetStatus(), 2);
    EXPECT_EQ(ver.GetVerificationTime().second, 0);
    EXPECT_EQ(ver.GetGraph(), nullptr);
    // An assertion that stops the test, since the pointer is dereferenced next.
    ASSERT_NE(ver.GetPrefContext(), nullptr) << "a verification session always has one";
    EXPECT_TRUE(ver.GetPrefContext()->IsEmpty());
    // An empty preference context answers the fallback that the caller passes, so the 7 comes
    // straight back.
    EXPECT_EQ(ver.GetPrefContext()->GetInt("HxPKI", "Verify:ReqRevCheck", 7), 7);

    CDocSigSession sig("Doc", nullptr);
    EXPECT_EQ(sig.GetPrefContext(), nullptr);
    EXPECT_EQ(sig.GetCredential(), nullptr);
    CCab overrides;
    HxPKI::SetReqRevCheck(overrides, HxPKI::kSign, 0);
    // A signing session starts without a preference context, and the override is readable through
    // the session once one is set.
    sig.SetPrefContext(HxPKI::CabPrefContext(overrides));
    ASSERT_NE(sig.GetPrefContext(), nullptr);
    EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kSign, *sig.GetPrefContext()), 0);
}

TEST_F(SessionTest, DigestIsComputedOnceOrTakenAsSet) {
    const HxUtil::CMemBlob data = Blob("abc");
    HxUtil::CDataSource source(data);
    CDocVerSession s("Doc", nullptr);
    s.SetDigestAlgorithm(HxCrypt::SHA1AlgorithmID());
    s.SetDataSource(&source);
    // The published SHA-1 value for the three bytes of abc.
    EXPECT_EQ(Hex(s.GetDigest()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    const HxUtil::CMemBlob other = Blob("something else");
    HxUtil::CDataSource changed(other);
    // The new source has other content, so a digest computed again would differ. Setting a source
    // therefore does not drop a digest that was already computed.
    s.SetDataSource(&changed);
    EXPECT_EQ(Hex(s.GetDigest()), "A9993E364706816ABA3E25717850C26C9CD0D89D") << "cached";

    // This session has neither a digest algorithm nor a data source, so its digest can come only
    // from SetDigest.
    CDocVerSession set("Doc", nullptr);
    set.SetDigest(Blob("given"));
    set.SetDataSource(nullptr); // never read
    EXPECT_EQ(Str(set.GetDigest()), "given");
}

TEST_F(SessionTest, CopiesOwnTheirGraphsResultsAndChildren) {
    CDocVerSession s("Doc", nullptr);
    EXPECT_EQ(CDocVerSession(s).GetGraph(), nullptr) << "no graph, not an empty one";
    FakeGraph graph(1);
    // The graph is a local variable, so the session may not take it over; it stores a clone with
    // tag 101.
    s.SetGraph(&graph);
    ASSERT_NE(s.GetGraph(), nullptr);
    EXPECT_EQ(static_cast<FakeGraph*>(s.GetGraph())->tag, 101) << "a clone is stored";
    s.AddUnsignedPropResult(Result("1.2.3"));
    // Nested sessions are passed as raw pointers and belong to the parent from here on.
    s.AddNestedSession(new CDocVerSession("CRL", nullptr));
    s.AddNestedSession(new HxPKI::CSigPropVerSession("TSP", "1.2.840.113549.1.9.16.2.14", nullptr));
    s.SetSignerCert(Blob("cert"));

    auto copy = std::unique_ptr<HxPKI::IBaseSession>(s.Clone());
    auto* verCopy = dynamic_cast<CDocVerSession*>(copy.get());
    ASSERT_NE(verCopy, nullptr);
    // The copy cloned the session's own clone: 101 becomes 201. A shared graph would still show
    // 101.
    EXPECT_EQ(static_cast<FakeGraph*>(verCopy->GetGraph())->tag, 201);
    EXPECT_EQ(Str(verCopy->GetSignerCert()), "cert");
    ASSERT_EQ(HxUtil::Distance(verCopy->NestedSessionsBegin(), verCopy->NestedSessionsEnd()), 2u);
    EXPECT_NE(&*verCopy->NestedSessionsBegin(), &*s.NestedSessionsBegin());
    // The second child must keep its derived class, which a copy made through the base class would
    // lose.
    EXPECT_NE(dynamic_cast<HxPKI::CSigPropVerSession*>(&*++verCopy->NestedSessionsBegin()),
              nullptr);
    EXPECT_NE(&*verCopy->UnsignedPropResultsBegin(), &*s.UnsignedPropResultsBegin());
    // The copy goes first and the original is read afterwards; children or results shared between
    // them would be dead by then.
    copy.reset();
    EXPECT_EQ(HxUtil::Distance(s.NestedSessionsBegin(), s.NestedSessionsEnd()), 2u);
    EXPECT_TRUE(HxUtil::EqualCString(CPropAttributes::GetID(s.UnsignedPropResultsBegin()->GetCab()),
                                     "1.2.3"));
}

TEST_F(SessionTest, ClonesKeepTheirClass) {
    HxPKI::CSigPropVerSession tsp("TSP", "1.2.840.113549.1.9.16.2.14", nullptr);
    std::unique_ptr<HxPKI::IBaseSession> c(tsp.Clone());
    // The clone comes back as the base interface, so the cast shows that its real class, and with
    // it the property identifier, was kept.
    auto* again = dynamic_cast<HxPKI::ISigPropVerSession*>(c.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPropertyID(), "1.2.840.113549.1.9.16.2.14");
    HxPKI::CRevocationVerSession crl("CRL", nullptr);
    std::unique_ptr<HxPKI::IBaseSession> r(crl.Clone());
    EXPECT_NE(dynamic_cast<HxPKI::IRevocationVerSession*>(r.get()), nullptr);
}

TEST_F(SessionTest, SwapExchangesOneLevelOnly) {
    CDocVerSession a("A", nullptr), b("B", nullptr);
    a.SetSigKind(2);
    a.SetStatus(0);
    a.AddSignedPropResult(Result("1.2.3"));
    a.AddNestedSession(new CDocVerSession("CRL", nullptr));
    b.SetSigKind(3);
    b.SetStatus(1);
    // The qualified call picks the swap of one class level. Status, property results and nested
    // sessions change sides, while name and signature kind belong to the base level.
    a.CDocVerSession::Swap(b);
    EXPECT_EQ(a.GetName(), "A");
    EXPECT_EQ(a.GetSigKind(), 2) << "base members stay";
    EXPECT_EQ(a.GetStatus(), 1);
    EXPECT_EQ(b.GetStatus(), 0);
    EXPECT_EQ(Count(a.SignedPropResultsBegin(), a.SignedPropResultsEnd()), 0);
    EXPECT_EQ(Count(b.SignedPropResultsBegin(), b.SignedPropResultsEnd()), 1);
    EXPECT_EQ(HxUtil::Distance(b.NestedSessionsBegin(), b.NestedSessionsEnd()), 1u);
    // The base level is swapped separately, and only now does a take the name B and kind 3.
    a.CBaseSession::Swap(b);
    EXPECT_EQ(a.GetName(), "B");
    EXPECT_EQ(a.GetSigKind(), 3);
    // The revocation level holds nothing of its own: its swap leaves every member in place.
    HxPKI::CRevocationVerSession crl("CRL", nullptr), ocsp("OCSP", nullptr);
    crl.SetStatus(0);
    ocsp.SetStatus(1);
    crl.CRevocationVerSession::Swap(ocsp);
    EXPECT_EQ(crl.GetName(), "CRL");
    EXPECT_EQ(crl.GetStatus(), 0);
    EXPECT_EQ(ocsp.GetStatus(), 1);
}

TEST_F(SessionTest, PropertyResults) {
    CDocVerSession s("Doc", nullptr);
    const CPropAttributes ts = Result("1.2.840.113549.1.9.16.2.14", 0);
    s.AddUnsignedPropResult(Result("1.2.3"));
    // The same result is added twice on purpose: 1.2.3 plus two equal time stamps make three
    // entries.
    s.AddUnsignedPropResult(ts);
    s.AddUnsignedPropResult(ts);
    EXPECT_EQ(Count(s.UnsignedPropResultsBegin(), s.UnsignedPropResultsEnd()), 3) << "two clones";
    auto found = HxPKI::FindTimeStampResult(&s);
    ASSERT_FALSE(found == s.UnsignedPropResultsEnd());
    EXPECT_EQ(CPropAttributes::GetStatus(found->GetCab()), 0);
    EXPECT_TRUE(HxPKI::FindUnauthResult(&s, HxCrypt::OIDRow::kIdAaTimeStampToken) == found);

    // Removing a result that matches no entry changes nothing and is no error.
    s.RemoveUnsignedPropResult(Result("9.9.9"));
    EXPECT_EQ(Count(s.UnsignedPropResultsBegin(), s.UnsignedPropResultsEnd()), 3);
    // The stored entries are clones, so the match goes by content and not by address, and it takes
    // out every match: 3 becomes 1.
    s.RemoveUnsignedPropResult(ts);
    EXPECT_EQ(Count(s.UnsignedPropResultsBegin(), s.UnsignedPropResultsEnd()), 1) << "both go";
    EXPECT_TRUE(HxPKI::FindTimeStampResult(&s) == s.UnsignedPropResultsEnd());

    // A null session makes the search throw a plain int, so the test catches exactly that type and
    // checks its value.
    bool threwOne = false;
    try {
        HxPKI::FindTimeStampResult(nullptr);
    } catch (int e) {
        threwOne = e == 1;
    }
    EXPECT_TRUE(threwOne);
}

TEST_F(SessionTest, IdentifiersThatAreNotDottedNeverMatch) {
    CDocVerSession s("Doc", nullptr);
    // Empty, wordy, single-arc and badly dotted identifiers; none of them may count as an object
    // identifier.
    for (const char* id : {"", "abc", "1", "1..2", ".1.2", "1.2.", "1.2a"})
        s.AddUnsignedPropResult(Result(id));
    // Searches with a default-constructed identifier: a malformed entry that was parsed to an
    // empty one would wrongly match here.
    EXPECT_TRUE(HxPKI::FindPropResult(s.UnsignedPropResultsBegin(), s.UnsignedPropResultsEnd(),
                                      HxCrypt::COID()) == s.UnsignedPropResultsEnd());
    // One well-formed entry among the seven malformed ones must still be found.
    s.AddUnsignedPropResult(Result("1.2"));
    auto hit = HxPKI::FindPropResult(s.UnsignedPropResultsBegin(), s.UnsignedPropResultsEnd(),
                                     HxCrypt::COID::fromDotted("1.2"));
    EXPECT_FALSE(hit == s.UnsignedPropResultsEnd());
}

TEST_F(SessionTest, NestedSessionsShareTheDocumentStore) {
    HxPKI::CDocVerInfo store;
    CDocVerSession doc("Doc", &store);
    // The nested session receives the parent's store pointer, so both work on one store, which has
    // to outlive them.
    HxPKI::CSigPropVerSession tsp("TSP", "1.2.840.113549.1.9.16.2.14", doc.GetSigVerInfo().Store());
    EXPECT_EQ(tsp.GetSigVerInfo().Store(), &store);
    CDocVerSession alone("Doc", nullptr);
    // A parent without a store passes null on, and the nested session does not create one of its
    // own.
    HxPKI::CRevocationVerSession crl("CRL", alone.GetSigVerInfo().Store());
    EXPECT_EQ(crl.GetSigVerInfo().Store(), nullptr);
}

} // namespace
