// Moments moved by a number of seconds, for the time windows of revocation data.
#pragma once
#include <HxUtil/Time.h>

#include <cstdint>

namespace HxCrypt {

// t plus seconds (negative moves back).
HxUtil::CTime AddSeconds(const HxUtil::CTime& t, int64_t seconds);

} // namespace HxCrypt
