// Giving a digital ID a name of its own: the ID's card (a click opens the certificate viewer),
// an explanation, the name, and 'rset', which restores the default.  The default is the ID's
// own display name, the one the lists show for an ID without a name of its own.
#pragma once
#include <RizOreDialogs/UIContext.h>

#include <HxPKI/Credential.h>

#include <cstdint>
#include <string>

constexpr int32_t kFriendlyCredInfoResource = 20117; // "rtkFriendlyCredInfo"

// On OK name becomes what the field holds (UTF-8, not trimmed), or empty when that is the
// default, and the answer is true; Cancel leaves name.  An empty name shows the default.
bool EditDigitalIDFriendlyName(const CUIContext& context, const HxPKI::Credential& id,
                               std::string& name);
