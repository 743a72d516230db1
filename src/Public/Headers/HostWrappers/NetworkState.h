// Whether the host's network service is ready and the host online.
#pragma once

bool IsNetworkAvailable();
