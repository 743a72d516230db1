#include "QvkHandler/WorkflowDialogs.h"

#include "QvkHandler/ChooseCredentialDlg.h"
#include "QvkHandler/URLDisplayDlg.h"
#include "QvkHandler/WorkflowDrivers.h"

#include "WorkflowDrivers.h"

namespace QvkHandler {

std::vector<size_t> ChooserDialog::Choose(const ChooserRequest& request) {
    std::vector<HxPKI::Credential> chosen;
    RunRtkChooseCredentialDialog(request.collection, request.use, request.filter, request.prompt,
                                 request.title, request.context, chosen);
    std::vector<size_t> positions;
    for (const HxPKI::Credential& id : chosen)
        for (size_t at = 0; at < request.ids.size(); ++at)
            if (HxPKI::IsSameCredential(request.ids[at], id)) {
                positions.push_back(at);
                break;
            }
    return positions;
}

namespace {

std::unique_ptr<HxUtil::IWorkflowDriver> MakeUIDriver(bool wizard, HxUtil::MultiSession* context,
                                                      const std::string& titleKey) {
    if (wizard) return std::make_unique<::WizardWorkflowDriver>(context, titleKey);
    return std::make_unique<::DialogSequenceWorkflowDriver>(context, titleKey);
}

} // namespace

void InstallWorkflowDialogs() {
    static ChooserDialog chooser;
    if (!CredentialChooser()) SetCredentialChooser(&chooser);
    SetURLDisplay(&RunRtkURLDisplayDialog);
    SetAddDigitalIDWizard(&RunAddDigitalIDWizard);
    SetLoginDriverMaker(&MakeUIDriver);
}

} // namespace QvkHandler
