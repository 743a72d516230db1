// The FDF export wizard's entry point as the viewer reaches it, recording each run.
#include "ExportWizardDouble.h"

#include <utility>

namespace {

FDFExportWizardProc& Wizard() {
    static FDFExportWizardProc wizard;
    return wizard;
}
int& Runs() {
    static int runs = 0;
    return runs;
}

} // namespace

void RunFDFExportWizard(const CUIContext& parent, IFDFExportWizardClient& client) {
    ++Runs();
    if (Wizard()) Wizard()(parent, client);
}

void SetFDFExportWizard(FDFExportWizardProc wizard) {
    Wizard() = std::move(wizard);
}

int FDFExportWizardRuns() {
    return Runs();
}
