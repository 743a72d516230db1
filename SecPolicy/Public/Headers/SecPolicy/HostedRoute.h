// The hosted envelope route: when it takes a policy, applying the policy to a document makes a
// secure envelope of the hosted protect service instead.  The hosted services install it at
// their start-up; without it the menu applies every policy itself.
#pragma once
#include "CHxText.h"

#include <TarvPDModelHFT.h>

#include <string>

namespace secpolicy {

struct HostedEnvelopeRoute {
    bool (*canHandle)(const std::string& policyId) = nullptr;
    void (*apply)(const std::string& policyId, TarvPDDoc doc) = nullptr;
};
void SetHostedEnvelopeRoute(const HostedEnvelopeRoute& route);
const HostedEnvelopeRoute& GetHostedEnvelopeRoute();

// The online policy service's address, and the configured rights-management server's.
CHxText MakeOnlineServiceURL();
CHxText GetRmxServerURL();

} // namespace secpolicy
