// Choosing digital IDs when none can be taken without asking: the IDs of a collection that
// pass the operation's filter, a warning when none is listed or a listed one is not usable
// now, adding an ID and reloading the list, and what to remember about a single chosen ID
// ('rad0' and 'rad1' record it as last used for the use, 'rad2' also makes it the default).
// Uses: 0 signing, 1 encryption, 2 certifying.
#pragma once
#include <RizOreDialogs/UIContext.h>

#include <HxPKI/Credential.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ICredConstraints;
namespace QvkHandler {
class HxPKIDigitalIDs;
}

constexpr int32_t kChooseCredentialResource = 20103; // "rtkChooseCredential"

// Runs the chooser and appends the chosen IDs, in the order chosen, to chosen; nothing after
// Cancel.  An empty title keeps the resource's; an empty reason hides 'reas'.
void RunRtkChooseCredentialDialog(QvkHandler::HxPKIDigitalIDs& collection, int32_t use,
                                  const ICredConstraints& filter, const std::string& reason,
                                  const std::string& title, const CUIContext& context,
                                  std::vector<HxPKI::Credential>& chosen);

// The searches the choice makes before it asks: the first of ids that passes the filter, the
// collection's default ID of a use and its last-used ID of a use.
std::optional<size_t> FindFirstMatchingCredential(const std::vector<HxPKI::Credential>& ids,
                                                  const ICredConstraints& filter);
std::optional<HxPKI::Credential> FindDefaultCredential(QvkHandler::HxPKIDigitalIDs& collection,
                                                       int32_t use);
std::optional<HxPKI::Credential> FindLastUsedCredential(QvkHandler::HxPKIDigitalIDs& collection,
                                                        int32_t use);
