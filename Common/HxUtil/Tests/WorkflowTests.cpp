// The workflow base: the named store's ownership (put replaces and deletes, take hands over
// only an object of the asked type, the workflow deletes what is left), the step sink's
// ownership when a sink refuses a step, the step defaults, visits of both Accept forms, and
// the order in which the test driver runs appended steps.
#include "HxUtil/Workflow.h"
#include "TestHost.h"
#include "WorkflowTestDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace HxUtil;
using tarv::host::Host;
using workflowtest::TestDriver;

// Counts live objects of the store.
struct Counted : CBase, VirtualDestructor {
    static inline int live = 0;
    int value;
    explicit Counted(int v) : value(v) { ++live; }
    ~Counted() override { --live; }
};
struct Other : CBase, VirtualDestructor {};

// A step that records what was called on it and appends the steps it is given.
class Step : public CBase, public IWorkflowStep {
public:
    static inline int live = 0;
    explicit Step(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {
        ++live;
    }
    ~Step() override { --live; }
    void Accept(BaseVisitor& v) override { AcceptAs<Step>(*this, v); }
    void Accept(BaseVisitor& v) const override { AcceptAs<const Step>(*this, v); }
    void prepare(Workflow&) override { log_->push_back("prepare " + name_); }
    StepValidation validate(Workflow&) override {
        log_->push_back("validate " + name_);
        StepValidation v;
        v.flag = ready;
        return v;
    }
    void complete(Workflow& w) override {
        log_->push_back("complete " + name_);
        for (auto& n : next)
            AppendStep(w, std::make_unique<Step>(n, log_));
    }
    std::vector<std::string> next;
    int32_t ready = 1;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class Workflows : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        Counted::live = 0;
        Step::live = 0;
    }
    void TearDown() override {
        EXPECT_EQ(Counted::live, 0);
        EXPECT_EQ(Step::live, 0);
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u) << "host memory leaked";
    }
};

TEST_F(Workflows, StoreOwnsWhatItHoldsAndHandsOverOnlyTheAskedType) {
    {
        TestDriver w(nullptr);
        w.put("a", new Counted(1));
        w.put("a", new Counted(2)); // the first is deleted
        EXPECT_EQ(Counted::live, 1);
        EXPECT_EQ(dynamic_cast<Counted*>(w.find("a"))->value, 2);
        EXPECT_EQ(w.find("absent"), nullptr);

        // Another type: nothing taken, the entry stays.
        EXPECT_EQ(w.take<Other>("a"), nullptr);
        ASSERT_NE(w.find("a"), nullptr);
        std::unique_ptr<Counted> taken = w.take<Counted>("a");
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->value, 2);
        EXPECT_EQ(w.find("a"), nullptr);
        EXPECT_EQ(w.take<Counted>("a"), nullptr);

        w.put("b", new Counted(3));
        EXPECT_TRUE(w.takeUntyped("b"));
        EXPECT_FALSE(w.takeUntyped("b"));
        w.put("c", new Counted(4)); // left for the destructor
        w.put("d", new Other);

        // A text is found as a text and stays; an object of another type is no text.
        w.put("t", new CText("Ann"));
        ASSERT_NE(w.findText("t"), nullptr);
        EXPECT_EQ(ToString(*w.findText("t")), "Ann");
        EXPECT_NE(w.find("t"), nullptr);
        EXPECT_EQ(w.findText("c"), nullptr);
        EXPECT_EQ(w.findText("absent"), nullptr);
        EXPECT_NE(w.find("c"), nullptr);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(Workflows, StepDefaultsAndBothVisits) {
    struct Plain : CBase, IWorkflowStep {
        void Accept(BaseVisitor& v) override { AcceptAs<Plain>(*this, v); }
        void Accept(BaseVisitor& v) const override { AcceptAs<const Plain>(*this, v); }
    };
    struct Seen : BaseVisitor, Visitor<Plain>, Visitor<const Plain> {
        int mutableVisits = 0, constVisits = 0, unhandled = 0;
        void Visit(Plain&) override { ++mutableVisits; }
        void Visit(const Plain&) override { ++constVisits; }
        void Unhandled() override { ++unhandled; }
    };
    struct Blind : BaseVisitor {
        int unhandled = 0;
        void Unhandled() override { ++unhandled; }
    };
    TestDriver w(nullptr);
    Plain step;
    EXPECT_TRUE(step.isValid(w));
    EXPECT_TRUE(step.requiresInteraction());
    const StepValidation v = step.validate(w);
    EXPECT_EQ(v.flag, 1);
    EXPECT_TRUE(IsEmpty(v.reason));

    Seen seen;
    step.Accept(seen);
    static_cast<const Plain&>(step).Accept(seen);
    EXPECT_EQ(seen.mutableVisits, 1);
    EXPECT_EQ(seen.constVisits, 1);
    Blind blind;
    step.Accept(blind);
    EXPECT_EQ(blind.unhandled, 1);
}

TEST_F(Workflows, AppendedStepsRunRightAfterTheirStepInOrder) {
    std::vector<std::string> log;
    TestDriver w(nullptr);
    auto a = std::make_unique<Step>("a", &log);
    a->next = {"a1", "a2"};
    AppendStep(w, std::move(a));
    AppendStep(w, std::make_unique<Step>("b", &log));
    EXPECT_EQ(w.run(), 0);
    const std::vector<std::string> completed = [&] {
        std::vector<std::string> c;
        for (auto& l : log)
            if (l.rfind("complete ", 0) == 0) c.push_back(l.substr(9));
        return c;
    }();
    EXPECT_EQ(completed, (std::vector<std::string>{"a", "a1", "a2", "b"}));
    EXPECT_EQ(log[0], "prepare a");
    EXPECT_EQ(log[1], "validate a");
}

TEST_F(Workflows, AStepThatIsNotReadyEndsTheRunWithTwo) {
    std::vector<std::string> log;
    TestDriver w(nullptr);
    auto a = std::make_unique<Step>("a", &log);
    a->ready = 0;
    a->next = {"never"};
    Step* raw = a.get();
    AppendStep(w, std::move(a));
    AppendStep(w, std::make_unique<Step>("b", &log));
    EXPECT_EQ(w.run(), 2);
    EXPECT_EQ(w.stoppedAt, raw);
    EXPECT_EQ(log, (std::vector<std::string>{"prepare a", "validate a"}));
}

TEST_F(Workflows, AStepTheSinkRefusesIsDeleted) {
    struct Refusing : Workflow {
        Refusing() : Workflow(nullptr) {}
        int32_t run() override { return 0; }
        std::unique_ptr<StepSink> getStepSink() override {
            struct S : StepSink {
                StepSink* Clone() const override { return new S; }
                void Put(IWorkflowStep* const&) override { throw std::runtime_error("full"); }
            };
            return std::make_unique<S>();
        }
    } w;
    std::vector<std::string> log;
    EXPECT_THROW(AppendStep(w, std::make_unique<Step>("x", &log)), std::runtime_error);
    EXPECT_EQ(Step::live, 0);
}

} // namespace
