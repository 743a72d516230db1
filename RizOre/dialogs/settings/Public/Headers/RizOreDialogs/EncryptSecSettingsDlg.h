// How an exported settings document is protected ("CRtkEncryptSecSettings"): with a password,
// for certificates, or, when offered, not at all (after a warning the user confirms).
#pragma once
#include "RizOre/Settings/ExportProtection.h"

#include <TarvUiViewer.h>

#include <memory>

// The dialog under the owner window (null: the host's front window); "none" is offered or
// hidden.  Its choice after a confirmed run: 1 password, 2 certificates, 3 none.
std::unique_ptr<IEncryptSecSettingsDialog> NewEncryptSecSettingsDialog(TarvUiWindow owner,
                                                                      bool offerNone);

// The settings export protects its documents through this dialog (no owner, "none" offered).
void InstallEncryptSecSettingsDialog();
