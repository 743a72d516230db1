// Names, identifiers and string numbers of the policy handlers.
#pragma once
#include <cstdint>

namespace secpolicy {
inline constexpr const char* kStandardName = "Standard";
inline constexpr const char* kRizOreName = "Orvane.RizOre";
inline constexpr const char* kKvtName = "Orvane.Kvt";
inline constexpr const char* kStdDefaultId = "SP_STD_default";
inline constexpr const char* kPkiDefaultId = "SP_PKI_default";
inline constexpr const char* kKvtReservedId = "orvane_secure_for_recipients";

inline constexpr uint16_t kIdsDefStdName = 464;   // IDS_SP_DEF_STD_POLICY_NAME
inline constexpr uint16_t kIdsDefStdDesc = 465;   // IDS_SP_DEF_STD_POLICY_DESC
inline constexpr uint16_t kIdsDefPkiName = 466;   // IDS_SP_DEF_PKI_POLICY_NAME
inline constexpr uint16_t kIdsDefPkiDesc = 467;   // IDS_SP_DEF_PKI_POLICY_DESC
inline constexpr uint16_t kIdsStdHandlerName = 563; // IDS_STDHandlerName
inline constexpr uint16_t kIdsPkiHandlerName = 1378; // IDS_PDCryptHandlerName
inline constexpr uint16_t kIdsKvtHandlerName = 562;  // IDS_RmxHandlerName
inline constexpr uint16_t kIdsFileSetAside = 1030;   // IDS_ERR_SP_FILE_SET_ASIDE
inline constexpr uint16_t kIdsFileNotChanged = 1036; // IDS_ERR_SP_FILE_NOT_CHANGED
} // namespace secpolicy
