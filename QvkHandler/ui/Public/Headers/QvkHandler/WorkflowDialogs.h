// The dialogs behind the engine's workflow seams (QvkHandler/Workflows.h): the interactive
// choice of digital IDs runs the chooser dialog, and a URL no browser opens is shown in the URL
// display dialog.
#pragma once
#include <QvkHandler/Workflows.h>

namespace QvkHandler {

// The chooser dialog as the choice's chooser: the IDs it hands back as positions in the list
// the choice showed.
class ChooserDialog : public ICredentialChooser {
public:
    std::vector<size_t> Choose(const ChooserRequest& request) override;
};

// The add-digital-ID wizard: true when the user finished it.
bool RunAddDigitalIDWizard(CQvkHandlerEngineImpl& engine, const ICredConstraints& filter);

// Puts the chooser dialog in force (unless another chooser is), the URL display dialog and
// the add-digital-ID wizard.
void InstallWorkflowDialogs();

} // namespace QvkHandler
