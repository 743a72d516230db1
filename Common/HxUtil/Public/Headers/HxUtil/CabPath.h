// Compound keys: in "Verify:ReqRevCheck" the part before the colon names a sub-cabinet and
// the part after it an entry there; every further colon goes one cabinet deeper.  A key
// without a colon names an entry of the cabinet itself.  Cabinets themselves never read keys
// this way: the preference layers resolve them here.
#pragma once
#include "HxUtil/Allocator.h"
#include "HxUtil/Cab.h"

#include <optional>

namespace HxUtil {

// The cabinet that holds the key's last part (a view into cab), or nothing when a part
// before it is missing or is not a cabinet; leaf receives the last part.
std::optional<CCab> FindKeyHolder(const CCab& cab, const char* key, STLBasicString& leaf);
// The same, putting an empty sub-cabinet for every part that is missing or not a cabinet.
CCab MakeKeyHolder(CCab& cab, const char* key, STLBasicString& leaf);

} // namespace HxUtil
