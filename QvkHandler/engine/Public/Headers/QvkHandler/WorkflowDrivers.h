// The drivers that present a login workflow to the user: as a wizard or as a sequence of
// dialogs.  The dialog layer installs its own when it starts (SetLoginDriverMaker); without
// them the recording drivers below stand in: each records its title, what it was made for and
// how often it ran, keeps the steps it is given, and answers the run as cancelled (2) unless
// a test says otherwise.
#pragma once
#include <HxUtil/Workflow.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace QvkHandler {

class RecordingWorkflowDriver : public HxUtil::IWorkflowDriver {
public:
    RecordingWorkflowDriver(const char* kind, HxUtil::MultiSession* context, std::string title);
    ~RecordingWorkflowDriver() override;

    int32_t run() override;
    std::unique_ptr<HxUtil::StepSink> getStepSink() override;

    struct Record {
        std::string kind, title;
        size_t steps = 0; // the steps the driver held when it ran
    };
    // Every run of a driver since the last Clear, in order.
    static const std::vector<Record>& Runs();
    static void ClearRuns();
    // What the next runs answer (2 from the start).
    static void SetRunAnswer(int32_t answer);

private:
    std::string kind_, title_;
    std::list<std::unique_ptr<HxUtil::IWorkflowStep>> steps_;
};

class WizardWorkflowDriver : public RecordingWorkflowDriver {
public:
    WizardWorkflowDriver(HxUtil::MultiSession* context, std::string title)
        : RecordingWorkflowDriver("wizard", context, std::move(title)) {}
};

class DialogSequenceWorkflowDriver : public RecordingWorkflowDriver {
public:
    DialogSequenceWorkflowDriver(HxUtil::MultiSession* context, std::string title)
        : RecordingWorkflowDriver("dialogs", context, std::move(title)) {}
};

// Makes the driver of a login workflow: a wizard when wizard is set, else a dialog sequence,
// titled with the string-table text of titleKey.
using LoginDriverMaker = std::unique_ptr<HxUtil::IWorkflowDriver> (*)(
    bool wizard, HxUtil::MultiSession* context, const std::string& titleKey);
// Null puts the recording drivers back.
void SetLoginDriverMaker(LoginDriverMaker maker);
std::unique_ptr<HxUtil::IWorkflowDriver> MakeLoginDriver(bool wizard, HxUtil::MultiSession* context,
                                                         const std::string& titleKey);

// The roaming provider's add-account workflow in a wizard titled
// "IDS_CDW_ADD_RC_ACCOUNT_TITLE", its server page filled in with "RCNAME" and "RCURL"; the
// driver's answer (2: cancelled, also when the context has no roaming provider).
int32_t RunAddRoamingAccountWizard(HxUtil::MultiSession& context, const std::string& name,
                                   const std::string& url);

} // namespace QvkHandler
