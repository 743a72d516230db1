// What the bundle installs: the time-stamp server list's export runs the wizard.
#include "FDFExport/ChooseHandlerDialog.h"
#include "FDFExport/FDFExportWizard.h"

#include <QvkHandler/TSSCategoryHandler.h>

void InstallFDFExportWizard() {
    TSSCategoryServices().exportWizard = [](QvkHandler::TSSExportClient& client) {
        RunFDFExportWizard(CUIContext(), client);
    };
    InstallHandlerChoiceDialog();
}
