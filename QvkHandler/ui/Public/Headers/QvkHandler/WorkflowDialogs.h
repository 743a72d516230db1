// The dialogs behind the engine's workflow seams (QvkHandler/Workflows.h): the interactive
// choice of digital IDs runs the chooser dialog, and a URL no browser opens is shown in the URL
// display dialog.
#pragma once
#include <QvkHandler/Workflows.h>

#include <HxUtil/Workflow.h>

#include <functional>

namespace QvkHandler {

// The chooser dialog as the choice's chooser: the IDs it hands back as positions in the list
// the choice showed.
class ChooserDialog : public ICredentialChooser {
public:
    std::vector<size_t> Choose(const ChooserRequest& request) override;
};

// The add-digital-ID wizard: true when the user finished it.  A roaming server ("Tqrv") that
// the filter's seed value names and the host's trust manager allows runs the roaming
// provider's add-account workflow instead, in single dialogs, with the address as "RCURL".
bool RunAddDigitalIDWizard(CQvkHandlerEngineImpl& engine, const ICredConstraints& filter,
                           std::vector<HxCrypt::CCert>* found);

// Puts the chooser dialog in force (unless another chooser is), the URL display dialog, the
// add-digital-ID wizard and the wizard and dialog-sequence drivers of login workflows.
void InstallWorkflowDialogs();

} // namespace QvkHandler
