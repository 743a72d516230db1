// The stand-in host's network service as plug-in tests see it: the CA bundle, online and
// readiness switches, the exchanges made, the credential store, the progress window and the
// trust manager (net/NetService.h); the mail service's folder, error and mails sent
// (net/MailService.h).
#pragma once
#include "../net/MailService.h"
#include "../net/NetService.h"
