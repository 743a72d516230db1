// What the bundle installs: the dialog that ChooseSecurityHandler runs.
#include "FDFExport/ChooseHandlerDialog.h"
#include "FDFExport/FDFExportWizard.h"

void InstallFDFExportWizard() {
    InstallHandlerChoiceDialog();
}
