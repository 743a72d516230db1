#include "QvkHandler/WorkflowDrivers.h"

#include "EngineInternal.h"

#include <HxPKI/Context.h>
#include <RC/RCCredentialProvider.h>

namespace QvkHandler {

namespace {

struct Recorded {
    std::vector<RecordingWorkflowDriver::Record> runs;
    int32_t answer = 2;
    LoginDriverMaker maker = nullptr;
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

void SetLoginDriverMaker(LoginDriverMaker maker) {
    R().maker = maker;
}

std::unique_ptr<HxUtil::IWorkflowDriver> MakeLoginDriver(bool wizard, HxUtil::MultiSession* context,
                                                         const std::string& titleKey) {
    if (R().maker) return R().maker(wizard, context, titleKey);
    const std::string title = ResourceText(titleKey.c_str());
    if (wizard) return std::make_unique<WizardWorkflowDriver>(context, title);
    return std::make_unique<DialogSequenceWorkflowDriver>(context, title);
}

int32_t RunAddRoamingAccountWizard(HxUtil::MultiSession& context, const std::string& name,
                                   const std::string& url) {
    auto* pki = dynamic_cast<HxPKI::Context*>(&context);
    RC::CredentialProvider* provider = pki ? RC::CredentialProvider::FromContext(*pki) : nullptr;
    if (!provider) return 2;
    std::unique_ptr<HxUtil::IWorkflowDriver> driver =
        MakeLoginDriver(true, &context, "IDS_CDW_ADD_RC_ACCOUNT_TITLE");
    driver->put("RCNAME", new HxUtil::CText(name.c_str()));
    driver->put("RCURL", new HxUtil::CText(url.c_str()));
    provider->StartAddWorkflow(*driver);
    return driver->run();
}

} // namespace QvkHandler
