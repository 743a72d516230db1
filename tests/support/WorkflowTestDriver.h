// A driver for tests: runs the steps of a workflow one after another without a user
// interface.  For each step it calls prepare, lets the test answer (fill the step's inputs),
// calls validate and, when the step is ready, complete; a step that is not ready ends the run
// with 2, as the headless driver gives up.  Steps a step appends run right after it, in the
// order appended.  The names of the steps run are kept for the tests to read.
#pragma once
#include "HxUtil/Workflow.h"

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace workflowtest {

class TestDriver : public HxUtil::Workflow {
public:
    using Answer = std::function<void(HxUtil::IWorkflowStep&)>;

    explicit TestDriver(HxUtil::MultiSession* context, Answer answer = nullptr)
        : Workflow(context), answer_(std::move(answer)) {}

    int32_t run() override {
        for (cursor_ = steps_.begin(); cursor_ != steps_.end(); ++cursor_) {
            HxUtil::IWorkflowStep& step = **cursor_;
            insertAt_ = std::next(cursor_);
            step.prepare(*this);
            if (answer_) answer_(step);
            const HxUtil::StepValidation v = step.validate(*this);
            lastReason = HxUtil::ToString(v.reason);
            if (!v.flag) {
                stoppedAt = &step;
                return 2;
            }
            step.complete(*this);
            ran.push_back(typeid(step).name());
        }
        return 0;
    }

    std::unique_ptr<HxUtil::StepSink> getStepSink() override {
        return std::make_unique<Sink>(this);
    }

    // The steps the driver holds (run or not).
    size_t pending() const { return steps_.size(); }
    HxUtil::IWorkflowStep* first() const { return steps_.empty() ? nullptr : steps_.front().get(); }
    template <class T> T* firstOf() const {
        for (auto& s : steps_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    std::vector<std::string> ran;
    std::string lastReason;
    HxUtil::IWorkflowStep* stoppedAt = nullptr;

private:
    using Steps = std::list<std::unique_ptr<HxUtil::IWorkflowStep>>;

    class Sink : public HxUtil::StepSink {
    public:
        explicit Sink(TestDriver* driver) : driver_(driver) {}
        HxUtil::StepSink* Clone() const override { return new Sink(*this); }
        void Put(HxUtil::IWorkflowStep* const& step) override {
            std::unique_ptr<HxUtil::IWorkflowStep> owned(step);
            if (driver_->cursor_ == driver_->steps_.end()) {
                driver_->steps_.push_back(std::move(owned));
                return;
            }
            driver_->steps_.insert(driver_->insertAt_, std::move(owned));
        }

    private:
        TestDriver* driver_;
    };

    Answer answer_;
    Steps steps_;
    Steps::iterator cursor_ = steps_.end();
    Steps::iterator insertAt_ = steps_.end();
};

} // namespace workflowtest
