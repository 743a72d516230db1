// Adding and editing one time-stamp server: its name and URL and, when it needs a login, the
// user name and password, which live in the password lockbox (the record keeps only the
// entry's "LockboxId").  Names and URLs of the other saved servers are refused.
#pragma once
#include <RizOreDialogs/UIContext.h>

#include "CHxCab.h"

#include <cstdint>

constexpr int32_t kConfigureTSSResource = 20160; // "rtkConfigureTSS"

// On OK the edited record replaces server and the answer is true; Cancel leaves it.
bool EditTimeStampServer(const CUIContext& context, CHxCab& server);

namespace QvkHandler {
// Makes the editor the time-stamp server list's New and Edit open.
void InstallTimeStampServerEditor();
// Makes the list's Export run the FDF export wizard over the chosen servers.
void InstallTimeStampServerExport();
} // namespace QvkHandler
