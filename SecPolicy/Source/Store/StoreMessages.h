// String numbers of the policy store's messages.
#pragma once
#include <cstdint>

namespace secpolicy {
inline constexpr uint16_t kIdsAlertTitle = 468;         // IDS_TARVSEC_ALERT_TITLE
inline constexpr uint16_t kIdsNotSupported = 469;       // IDS_ERR_SP_NOT_SUPPORTED_BY_HANDLER
inline constexpr uint16_t kIdsFailed = 470;             // IDS_ERR_SP_FAILED
inline constexpr uint16_t kIdsBadPolicy = 471;          // IDS_ERR_SP_BAD_POLICY
inline constexpr uint16_t kIdsPolicyExists = 472;       // IDS_ERR_SP_POLICY_EXISTS
inline constexpr uint16_t kIdsHandlerNotFound = 473;    // IDS_ERR_SP_HANDLER_NOT_FOUND
inline constexpr uint16_t kIdsPolicyNotFound = 474;     // IDS_ERR_SP_POLICY_NOT_FOUND
inline constexpr uint16_t kIdsRetrievingPolicies = 480; // IDS_ERR_SP_RETRIEVING_POLICIES
inline constexpr uint16_t kIdsBadPath = 544;            // IDS_ERR_SECPOLICY_BAD_PATH
inline constexpr uint16_t kIdsAuthCancelled = 2092;     // IDS_Err_Rmx_AUTH_CANCELLED
inline constexpr uint16_t kIdsErrContextInit = 1990;    // IDS_ErrContextInit
} // namespace secpolicy
