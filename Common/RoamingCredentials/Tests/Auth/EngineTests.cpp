// The SASL engine with scripted mechanisms and a scripted exchange: registration, the silent
// attempts, the negotiation's outcomes, and the exchange's workflow holder.
#include "AuthTestSupport.h"

#include <WorkflowTestDriver.h>

namespace {

using namespace authtest;
using HxAuth::Abort;
using HxAuth::Continue;
using HxAuth::OK;

class Engine : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
};

TEST_F(Engine, ANameRegisteredTwiceKeepsTheFirst) {
    int deleted = 0;
    HxAuth::SASLEngine engine;
    auto* first = new ScriptedMechanism("PLAIN", false, 0, false, &deleted);
    engine.AddMechanism(first);
    engine.AddMechanism(new ScriptedMechanism("PLAIN", true, 0, false, &deleted));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(engine.Count(), 1u);
    EXPECT_EQ(engine.Find("PLAIN"), first);
    EXPECT_EQ(engine.Find("plain"), nullptr);
}

TEST_F(Engine, NegotiationOutcomes) {
    struct Row {
        const char* name;
        std::vector<const char*> registered; // "PLAIN" needs no challenge, the others do
        std::vector<HxAuth::SASLStepResult> answers;
        size_t requests;
        const char* offered; // the first request's names
        const char* chosen;  // null: none
        int aborts;
    };
    auto A = [](HxAuth::SASLStatus s, std::vector<std::string> n = {}, std::string c = "") {
        return ScriptedExchange::Answer(s, std::move(n), std::move(c));
    };
    const std::vector<Row> rows = {
        {"empty registry, Continue naming one", {}, {A(Continue, {"PLAIN"})}, 1, "", nullptr, 0},
        {"empty registry, OK", {}, {A(OK)}, 1, "", nullptr, 1},
        {"PLAIN alone", {"PLAIN"}, {}, 0, nullptr, "PLAIN", 0},
        {"PLAIN then QnA, Continue naming QnA", {"PLAIN", "Tqrv-QnA"}, {A(Continue, {"Tqrv-QnA"})}, 1,
         "PLAIN Tqrv-QnA", "Tqrv-QnA", 0},
        {"QnA then PLAIN, Continue naming PLAIN", {"Tqrv-QnA", "PLAIN"}, {A(Continue, {"PLAIN"})}, 1,
         "Tqrv-QnA PLAIN", "PLAIN", 0},
        {"two, Continue naming another", {"PLAIN", "Tqrv-QnA"}, {A(Continue, {"Tqrv-ArcotID"})}, 1,
         "PLAIN Tqrv-QnA", nullptr, 0},
        {"two, OK", {"PLAIN", "Tqrv-QnA"}, {A(OK, {"PLAIN"})}, 1, "PLAIN Tqrv-QnA", nullptr, 1},
        {"two, Abort", {"PLAIN", "Tqrv-QnA"}, {A(Abort, {"PLAIN"})}, 1, "PLAIN Tqrv-QnA", nullptr, 1},
        {"two, nameless Continue", {"PLAIN", "Tqrv-QnA"}, {A(Continue)}, 1, "PLAIN Tqrv-QnA", nullptr, 1},
        {"QnA alone, adopted", {"Tqrv-QnA"}, {A(Continue, {"Tqrv-QnA"}, "<q/>")}, 1, "Tqrv-QnA", "Tqrv-QnA", 0},
        {"QnA alone, answer naming nothing offered", {"Tqrv-QnA"}, {A(Continue, {"PLAIN"})}, 1, "Tqrv-QnA",
         "Tqrv-QnA", 1},
        {"QnA alone, nameless answer", {"Tqrv-QnA"}, {A(Continue)}, 1, "Tqrv-QnA", "Tqrv-QnA", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HxAuth::SASLEngine engine;
        for (const char* id : row.registered) engine.AddMechanism(new ScriptedMechanism(id, std::string(id) != "PLAIN"));
        ScriptedExchange x;
        x.answers = row.answers;
        engine.Step(x, false);
        EXPECT_EQ(x.requests.size(), row.requests);
        if (row.offered && !x.requests.empty()) {
            EXPECT_EQ(x.Names(0), row.offered);
            EXPECT_EQ(x.requests[0].data.Size(), 0u);
        }
        if (row.chosen) {
            ASSERT_NE(x.GetMechanism(), nullptr);
            EXPECT_STREQ(x.GetMechanism()->GetID(), row.chosen);
            EXPECT_EQ(x.GetMechanism(), engine.Find(row.chosen)) << "the registered mechanism, not a proxy";
        } else {
            EXPECT_EQ(x.GetMechanism(), nullptr);
        }
        EXPECT_EQ(x.aborts, row.aborts);
        if (row.requests == 0) {
            EXPECT_EQ(x.CurrentStep(), nullptr);
        }
    }
}

TEST_F(Engine, SilentMechanismsComeFirst) {
    // One that completes: the negotiation stops there.
    {
        HxAuth::SASLEngine engine;
        auto* silent = new ScriptedMechanism("Tqrv-Kerberos", true, 1);
        silent->silentStep = [](HxAuth::SASLExchange& x) { x.SendStep(HxUtil::CMemBlob()); };
        auto* later = new ScriptedMechanism("Tqrv-QnA");
        engine.AddMechanism(silent);
        engine.AddMechanism(later);
        ScriptedExchange x;
        x.answers = {ScriptedExchange::Answer(OK)};
        engine.Step(x, false);
        EXPECT_TRUE(x.IsComplete());
        EXPECT_EQ(x.GetMechanism(), silent);
        EXPECT_EQ(x.requests.size(), 1u);
        EXPECT_EQ(later->silentRuns, 0);
    }
    // One that does not: reset, and not offered.
    {
        HxAuth::SASLEngine engine;
        auto* silent = new ScriptedMechanism("Tqrv-Kerberos", true, 1);
        silent->silentStep = [](HxAuth::SASLExchange& x) { x.SendStep(HxUtil::CMemBlob()); };
        engine.AddMechanism(silent);
        engine.AddMechanism(new ScriptedMechanism("Tqrv-QnA"));
        engine.AddMechanism(new ScriptedMechanism("PLAIN", false));
        ScriptedExchange x;
        x.answers = {ScriptedExchange::Answer(Continue, {"Tqrv-Kerberos"}), ScriptedExchange::Answer(Continue, {"PLAIN"})};
        engine.Step(x, false);
        EXPECT_EQ(silent->silentRuns, 1);
        EXPECT_EQ(x.resets, 1);
        ASSERT_EQ(x.requests.size(), 2u);
        EXPECT_EQ(x.Names(1), "Tqrv-QnA PLAIN");
        EXPECT_STREQ(x.GetMechanism()->GetID(), "PLAIN");
    }
}

TEST_F(Engine, ExternalIsTriedFirstWhenAsked) {
    HxAuth::SASLEngine engine;
    engine.AddMechanism(new ScriptedMechanism("PLAIN", false));
    ScriptedExchange x;
    x.answers = {ScriptedExchange::Answer(Continue, {"EXTERNAL"})};
    engine.Step(x, true);
    ASSERT_EQ(x.requests.size(), 1u);
    EXPECT_EQ(x.Names(0), "EXTERNAL");
    EXPECT_EQ(x.resets, 1);
    EXPECT_STREQ(x.GetMechanism()->GetID(), "PLAIN");
}

TEST_F(Engine, ATransportFailureKeepsThePreviousResult) {
    HxAuth::SASLEngine engine;
    engine.AddMechanism(new ScriptedMechanism("PLAIN"));
    engine.AddMechanism(new ScriptedMechanism("Tqrv-QnA"));
    ScriptedExchange x;
    x.answers = {ScriptedExchange::Answer(Continue, {"PLAIN"}, "c1")};
    engine.Step(x, false);
    const HxAuth::SASLStepResult* before = x.CurrentStep();
    ASSERT_NE(before, nullptr);
    x.failNext = true;
    EXPECT_THROW(engine.Step(x, false), HxUtil::SimpleException);
    EXPECT_EQ(x.CurrentStep(), before);
    EXPECT_EQ(x.aborts, 1);
    x.failNext = true;
    EXPECT_THROW(x.SendStep(Bytes("d")), HxUtil::SimpleException);
    EXPECT_EQ(x.CurrentStep(), before);
}

TEST_F(Engine, WithoutAMechanismNothingIsForwarded) {
    HxAuth::SASLEngine engine;
    auto* plain = new ScriptedMechanism("PLAIN", false);
    engine.AddMechanism(plain);
    ScriptedExchange x;
    workflowtest::TestDriver driver(nullptr);
    EXPECT_FALSE(engine.CreateSteps(x, driver));
    engine.Respond(x, HxUtil::CText("secret"));
    ScriptedMechanism stranger("PLAIN-OTHER", false);
    x.SetMechanism(&stranger);
    EXPECT_FALSE(engine.CreateSteps(x, driver));
    EXPECT_EQ(plain->stepsCreated + plain->responded + stranger.stepsCreated, 0);
    x.SetMechanism(plain);
    EXPECT_TRUE(engine.CreateSteps(x, driver));
    engine.Respond(x, HxUtil::CText("secret"));
    EXPECT_EQ(plain->stepsCreated + plain->responded, 2);
}

TEST_F(Engine, TheWorkflowHoldsTheExchangeOnlyThroughAHolder) {
    workflowtest::TestDriver driver(nullptr);
    EXPECT_EQ(HxAuth::SASLExchange::FromCab(driver), nullptr);
    EXPECT_EQ(HxAuth::SASLExchange::TakeFromCab(driver), nullptr);
    ScriptedExchange first, second;
    HxAuth::SASLExchange::StoreInCab(driver, first);
    HxAuth::SASLExchange::StoreInCab(driver, second); // the first holder goes, not the exchange
    EXPECT_EQ(HxAuth::SASLExchange::FromCab(driver), &second);
    first.SendStep(HxUtil::CMemBlob()); // still alive
    auto holder = HxAuth::SASLExchange::TakeFromCab(driver);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->exchange, &second);
    EXPECT_EQ(HxAuth::SASLExchange::FromCab(driver), nullptr);
    driver.put(HxAuth::kExchangeKey, new HxUtil::CText("not a holder"));
    EXPECT_EQ(HxAuth::SASLExchange::FromCab(driver), nullptr);
}

} // namespace
