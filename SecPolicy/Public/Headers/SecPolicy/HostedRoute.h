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

// The hosted services' help-topic link: the topic key and the query part that follows it,
// opened in the browser.  Installed with the route; without it nothing is opened.
using HelpTopicOpener = void (*)(const char* topic, const char* tail);
void SetHelpTopicOpener(HelpTopicOpener opener);

// The online policy service's address, and the configured rights-management server's.
CHxText MakeOnlineServiceURL();
CHxText GetRmxServerURL();

} // namespace secpolicy
