// Certificate constraints: single predicates, conjunctions, reasons, copies and query, over a
// small stand-in certificate.
#include "CertConstraints.h"
#include "ResTestSupport.h"

namespace {

// The defaults satisfy both predicates below: not a CA, and 2020 is not before Recent's 2010.
struct Cert {
    bool ca = false;
    int year = 2020;
};

struct Calls {
    int notCA = 0, recent = 0;
};
// Global because test is const and constraints are cloned: calls on a copy are counted here as
// well.
Calls gCalls;

// Refuses without a reason of its own; the conjunction test expects a general text in its place.
// The using line keeps the inherited test overloads visible, which the override would hide.
struct NotCA : ISimpleCertConstraintsT<Cert> {
    using ISimpleCertConstraintsT<Cert>::test;
    bool test(const Cert& c) const override {
        ++gCalls.notCA;
        return !c.ca;
    }
    NotCA* clone() const override { return new NotCA(*this); }
};

struct Recent : IVerboseCertConstraintsT<Cert> {
    int since = 2010;
    bool answersQuery = false;
    using IVerboseCertConstraintsT<Cert>::test;
    bool test(const Cert& c, CHxText& reason) const override {
        ++gCalls.recent;
        if (c.year >= since) return true;
        reason = CHxText("too old", TextEncoding::PDFText);
        return false;
    }
    bool query(uint32_t) const override { return answersQuery; }
    Recent* clone() const override { return new Recent(*this); }
};

using Constraints = CCertConstraintsT<Cert>;

class CertCons : public restest::ResHost {
protected:
    void SetUp() override {
        restest::ResHost::SetUp();
        gCalls = {};
    }
    std::string Reason(const CHxText& t) { return t.Text() ? Utf8(t.Text()) : "<untouched>"; }
};

TEST_F(CertCons, DefaultAcceptsEverythingAndLeavesTheReason) {
    Constraints any;
    // A null text marks a reason that was not written, which Reason() shows as "<untouched>".
    CHxText reason(static_cast<TarvText>(nullptr));
    EXPECT_TRUE(any.test(Cert{true, 1900}, reason));
    EXPECT_EQ(Reason(reason), "<untouched>");
    EXPECT_TRUE(any(Cert{}));
    EXPECT_FALSE(any.query(1));
}

TEST_F(CertCons, ConjunctionsStopAtTheFirstRefusalWithItsReason) {
    struct Case {
        Cert cert;
        bool accepted;
        const char* reason;
        int notCA, recent;
    } cases[] = {
        {{false, 2020}, true, "<untouched>", 1, 1},
        {{true, 2020},
         false,
         "The certificate does not meet the constraints of the signature field.",
         1,
         0},
        {{false, 2000}, false, "too old", 1, 1},
    };
    Constraints both = NotCA() & Recent();
    for (auto& c : cases) {
        // Reset for each case, so the counts show which parts ran: for the CA of 2020 NotCA
        // refuses first and Recent is not asked, giving 1 and 0.
        gCalls = {};
        CHxText reason(static_cast<TarvText>(nullptr));
        EXPECT_EQ(both.test(c.cert, reason), c.accepted);
        EXPECT_EQ(Reason(reason), c.reason);
        EXPECT_EQ(gCalls.notCA, c.notCA);
        EXPECT_EQ(gCalls.recent, c.recent);
    }
    // Without a reason asked for, verbose parts still decide.
    EXPECT_FALSE(Recent().test(Cert{false, 1999}));
    EXPECT_TRUE(Constraints(Recent())(Cert{}));
}

TEST_F(CertCons, CopiesTakenBeforeAChangeKeepTheirMeaning) {
    Constraints c{NotCA()};
    Constraints before = c;
    // The copy shares one constraint with c, so the count is 2; the change to c below must not
    // alter what the copy accepts.
    EXPECT_EQ(before.RefCount(), 2);
    Recent strict;
    strict.since = 2030;
    c &= strict;
    EXPECT_FALSE(c.test(Cert{false, 2020}));
    EXPECT_TRUE(before.test(Cert{false, 2020}));
    EXPECT_FALSE(before.test(Cert{true, 2020}));
    // Conjunctions nest, oldest first.
    c &= NotCA();
    gCalls = {};
    // Now c holds NotCA, Recent from 2030 and NotCA again. The first part refuses the CA, so notCA
    // is 1 instead of 2 and Recent is not reached.
    EXPECT_FALSE(c.test(Cert{true, 2040}));
    EXPECT_EQ(gCalls.notCA, 1);
    EXPECT_EQ(gCalls.recent, 0);
    std::unique_ptr<ICertConstraintsT<Cert>> clone(c.clone());
    EXPECT_TRUE(clone->test(Cert{false, 2040}));
}

TEST_F(CertCons, QueryAsksThePartsInTurn) {
    Recent yes;
    yes.answersQuery = true;
    // One part answering true is enough, in either position; two parts answering false give false.
    EXPECT_TRUE(Constraints(NotCA(), yes).query(7));
    EXPECT_TRUE(Constraints(yes, NotCA()).query(7));
    EXPECT_FALSE(Constraints(NotCA(), Recent()).query(7));
    Constraints shared(yes);
    Constraints copy = shared;
    EXPECT_TRUE(copy.query(7));
    EXPECT_TRUE(shared.test(Cert{}));
}

} // namespace
