// The bundle's code is the PlugInBridge library and the libraries under it, and the dialog
// toolkit above it.  This file joins the two: when the module is loaded, before the host calls
// its entry point, the errors the bridge reports are given to the toolkit's error dialog, and
// the signature layer's callbacks to the records the bridge builds for the signature plug-in.
#include "ErrorDialog.h"
#include "ErrorReport.h"
#include "RizOre/CSignCallbacks.h"
#include "RizOre/CRizOreCrypt.h"
#include "RizOre/DocAuthorTrust.h"

namespace {

const struct InstallErrorDialog {
    InstallErrorDialog() {
        SetErrorDialogPresenter(&PresentErrorDialog);
        InstallCSignCallbacks();
    }
} gInstallErrorDialog;

// The certificate-security crypt handler's and the document-author trust handler's procedures,
// before their records are built.
const struct InstallCryptHandler {
    InstallCryptHandler() {
        InstallRizOreCrypt();
        InstallDocAuthorTrust();
    }
} gInstallCryptHandler;

} // namespace
