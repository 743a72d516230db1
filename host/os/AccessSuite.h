// The suite-access suite "QB Access Suite" and the basic suite that hands it out
// ("TarvViewQuenbry" entry 1).  When another area of the host already offers a basic suite,
// this one answers for the access suite and passes every other name on to it.
#pragma once
#include <cstdint>

namespace tarv::host::os {

// How often the access suite was acquired and released in the current host.
struct AccessSuiteUse {
    uint32_t acquired = 0;
    uint32_t released = 0;
    int32_t Held() const { return static_cast<int32_t>(acquired - released); }
};
const AccessSuiteUse& AccessSuiteUsage();
// Whether another area of the host offered a basic suite that this one passes names on to.
bool HasEarlierBasicSuite();

} // namespace tarv::host::os
