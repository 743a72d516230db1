// What the roaming login pages need of the roaming-credential and authentication libraries.
// The login steps (PLAIN, questions and answers, the enrolment choice), the SASL exchange of
// the login in progress and the server's presentation data ("RC_AuthExtraInfo" in the
// exchange's cabinet) are the login library's own, and so is the ArcotID step; the
// server-address and finish steps of a new account are the roaming provider's.
#pragma once
#include <HxAuth/ArcotID.h>
#include <HxAuth/Mechanisms.h>
#include <HxAuth/QnASteps.h>
#include <HxAuth/SASL.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Text.h>
#include <HxUtil/Workflow.h>
#include <RC/AuthExtraInfo.h>
#include <RC/RCDiscovery.h>

#include <string>
#include <vector>

namespace HxAuth {
inline namespace pages {

// The reasons the login steps give with their answers.
constexpr const char* kReasonArcotIDRenewed = "ArcotIDRenewed";
constexpr const char* kReasonMore = "MORE";

} // namespace pages
} // namespace HxAuth
