// The bundle's code is the PlugInBridge library and the libraries under it, and the dialog
// toolkit above it.  This file joins the two: when the module is loaded, before the host calls
// its entry point, the errors the bridge reports are given to the toolkit's error dialog.
#include "ErrorDialog.h"
#include "ErrorReport.h"

namespace {

const struct InstallErrorDialog {
    InstallErrorDialog() { SetErrorDialogPresenter(&PresentErrorDialog); }
} gInstallErrorDialog;

} // namespace
