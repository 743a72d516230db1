// The procedures of the password ("Standard") and certificate ("Orvane.RizOre") policy
// handlers, their records and the server handler's record.
#pragma once
#include "SecPolicy/SPHandlerProcs.h"

#include "CHxCab.h"
#include "CHxText.h"

#include <string>

namespace secpolicy {

extern "C" int32_t STDHandler_DescribePolicy(void* context, TarvCab policy, int32_t operation,
                                             TarvCab out);
extern "C" int32_t PKIHandler_DescribePolicy(void* context, TarvCab policy, int32_t operation,
                                             TarvCab out);
extern "C" int32_t KvtHandler_DescribePolicy(void* context, TarvCab policy, int32_t operation,
                                             TarvCab out);

// The saved passwords of a password policy's handler data (its "UserPWId" and "OwnerPWId"),
// added to the settings of the host's security command as "UserPW" and "OwnerPW" when saving
// is allowed; and their removal after the command.
void STDHandler_AddSavedPasswords(CHxCab& settings);
void STDHandler_ErasePasswords(CHxCab& settings);

void SecPolicy_RegisterStandardHandler();
void SecPolicy_RegisterRizOreHandler();
void SecPolicy_RegisterKvtHandler();
void SecPolicy_UnregisterStandardHandler();
void SecPolicy_UnregisterRizOreHandler();
void SecPolicy_UnregisterKvtHandler();

// "Rmx:ServerURL" and "Rmx:AllowConnectViaHTTP" of the rights-management settings.
bool KvtServerConfigured();

// Replaces every CR LF, then every CR, then every LF by one blank.
void SecPolicy_FlattenLineBreaks(std::string& text);

} // namespace secpolicy
