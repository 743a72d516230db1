// A validity flag mixed into implementation objects: cleared while a value is decoded, set
// once the value is usable; the accessors require it.
#pragma once
#include "HxUtil/ObjectTraits.h"

#include <cstdint>

namespace HxUtil {

class CValidity {
public:
    explicit CValidity(bool valid = false) noexcept : valid_(valid ? 1 : 0) {}
    bool isValid() const noexcept { return valid_ != 0; }
    void setValid(bool valid) noexcept { valid_ = valid ? 1 : 0; }
    // Raises 0x1000000B when the flag is clear.
    void requireValid() const { RequireValid(valid_ != 0); }

private:
    int32_t valid_;
};

} // namespace HxUtil
