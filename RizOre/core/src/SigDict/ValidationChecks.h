// Checks of a validation around the handler's answer: the host's pre-release switch, the
// warning for a certificate under the test policy, and the trusted identities' say on trust.
#pragma once
#include "CHxCab.h"

#include <cstdint>

// "FeatHFT" entry 5, when the host offers the table; false otherwise.
bool HostFeatureQuery();
// Unless the host's pre-release switch is on: the alert IDS_CERT_UNDER_TESTCPS when a
// certificate of the cabinet was issued under the test policy.  Answers whether it was shown.
bool WarnOfTestPolicy(const CHxCab& certificates);
// Flag 8 of trustFlags stays only when the trusted identities grant it to certificate "0".
int32_t ConfirmTrustWithIdentities(int32_t trustFlags, const CHxCab& certificates);
