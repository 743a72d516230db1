#include "QvkHandler/WorkflowDialogs.h"

#include "QvkHandler/ChooseCredentialDlg.h"
#include "QvkHandler/URLDisplayDlg.h"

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

void InstallWorkflowDialogs() {
    static ChooserDialog chooser;
    if (!CredentialChooser()) SetCredentialChooser(&chooser);
    SetURLDisplay(&RunRtkURLDisplayDialog);
    SetAddDigitalIDWizard(&RunAddDigitalIDWizard);
}

} // namespace QvkHandler
