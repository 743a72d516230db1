// The report of a signing session: what the signing met (the messages of its results), shown
// once the session ends; nothing when there is nothing to tell.
#pragma once
#include <HxPKI/Sessions.h>

#include <string>
#include <vector>

void SignReport_Show(HxPKI::IDocSigSession* session);
// The messages of the session's results, the first list's before the second's; each result's
// "Errors" read under "0", "1", ... up to the first missing key.
std::vector<std::string> SignReport_Messages(HxPKI::IDocSigSession& session);

namespace QvkHandler {
// Makes the engine's end of a signing session show the report.
void InstallSignReport();
} // namespace QvkHandler
