/*
 * Copies a time and shifts the copy's date in place by signed seconds.
 */
#include <HxCrypt/TSP/TimeOffset.h>

#include <Jq_TimeImpl.h>

namespace HxCrypt {

HxUtil::CTime AddSeconds(const HxUtil::CTime& t, int64_t seconds) {
    HxUtil::CTime out(t);
    Jq_TimeAddSeconds(const_cast<CHxDate*>(out.Date()), seconds);
    return out;
}

} // namespace HxCrypt
