// The handler's FDF import clients of server settings (time-stamp servers, then one signing
// server) as the bridge's import clients: the handler's start-up registers them in this order.
#pragma once

namespace QvkHandler {

// Sets the factories the handler's start-up makes its two import clients with.
void InstallServerImportClients();

} // namespace QvkHandler
