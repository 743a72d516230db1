// The signing and certification dialogs the signature layer runs, installed by the bundle at
// start-up: the signing dialog (RunGetSigningParams over CGetSigningParamsDlg) and the
// certification-permission dialog (CGetMDPSettingDlg).
#pragma once
#include <RizOre/SigDict/SigningWorkflow.h>

ISigningDialogs& SigningDialogsOfThisPlugin();
// Installs them; answers the ones installed before.
ISigningDialogs* InstallSigningDialogs();
