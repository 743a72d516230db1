// Small routines the engine's signing and validation lean on: request kinds and digest codes,
// the settings layers of a time-stamp request or an offline verification, the stored
// time-stamp servers, and index-keyed cabinets ("0", "1", ... without gaps).
#pragma once
#include "CHxCab.h"

#include <HxUtil/Cab.h>

#include <cstdint>
#include <functional>
#include <string>

namespace QvkHandler {

bool IsDigestCodeAccepted(int32_t code);
bool IsVerifyRequestKind(int32_t kind);
// 1 gives 0, 2 gives 2, 3 gives 3; another kind answers false and leaves out unchanged.
bool MapRequestKind(int32_t kind, int32_t& out);

// Settings layers (cabinets for HxPKI::CabPrefContext).
HxUtil::CCab OfflineRevocationContext();
HxUtil::CCab NoTimeStampContext();
// From a cabinet's "timeStamp" text: the time-stamp server and its lockbox id.
HxUtil::CCab TimeStampContextFromText(const CHxCab& cab);
// From seed values: "timeStampspec" ("url", "flags" above 0: required) and "shouldAddRevInfo"
// (with the "flags" bit 0x20: required).
HxUtil::CCab TimeStampContextFromSpec(const CHxCab& cab);
bool HasTimeStampSpec(const CHxCab& cab);
// The "LockboxId" of the stored time-stamp server of that URL, or "".
std::string GetTimeStampLockboxId(const std::string& url);

using EntryPredicate = std::function<bool(const CHxCab& entry)>;
// The first index from start whose cabinet entry the predicate accepts; the first missing
// index when none does.
int32_t FindNextMatch(const CHxCab& list, const EntryPredicate& accept, int32_t start);
// Removes the accepted cabinet entries from start on, moving the kept ones down so that the
// indices stay without gaps; the number removed.
int32_t RemoveMatching(CHxCab& list, const EntryPredicate& accept, int32_t start);

} // namespace QvkHandler
