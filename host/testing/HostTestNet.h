// The stand-in host's network service as plug-in tests see it: the CA bundle, online and
// readiness switches, the exchanges made, the credential store, the progress window and the
// trust manager (net/NetService.h).
#pragma once
#include "../net/NetService.h"
