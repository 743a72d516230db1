#include "QvkHandler/WorkflowDrivers.h"

namespace QvkHandler {

namespace {

struct Recorded {
    std::vector<RecordingWorkflowDriver::Record> runs;
    int32_t answer = 2;
};

Recorded& R() {
    static Recorded r;
    return r;
}

class Sink : public HxUtil::StepSink {
public:
    explicit Sink(std::list<std::unique_ptr<HxUtil::IWorkflowStep>>& steps) : steps_(steps) {}
    HxUtil::StepSink* Clone() const override { return new Sink(steps_); }
    void Put(HxUtil::IWorkflowStep* const& step) override { steps_.emplace_back(step); }

private:
    std::list<std::unique_ptr<HxUtil::IWorkflowStep>>& steps_;
};

} // namespace

RecordingWorkflowDriver::RecordingWorkflowDriver(const char* kind, HxUtil::MultiSession* context,
                                                 std::string title)
    : HxUtil::IWorkflowDriver(context), kind_(kind), title_(std::move(title)) {}

RecordingWorkflowDriver::~RecordingWorkflowDriver() = default;

int32_t RecordingWorkflowDriver::run() {
    R().runs.push_back(Record{kind_, title_, steps_.size()});
    return R().answer;
}

std::unique_ptr<HxUtil::StepSink> RecordingWorkflowDriver::getStepSink() {
    return std::make_unique<Sink>(steps_);
}

const std::vector<RecordingWorkflowDriver::Record>& RecordingWorkflowDriver::Runs() {
    return R().runs;
}

void RecordingWorkflowDriver::ClearRuns() {
    R().runs.clear();
}

void RecordingWorkflowDriver::SetRunAnswer(int32_t answer) {
    R().answer = answer;
}

} // namespace QvkHandler
