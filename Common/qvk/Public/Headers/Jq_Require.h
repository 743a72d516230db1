// The portable layer's checks: a false condition throws the given code at the given position.
#pragma once
#include "HxUtil/Exception.h"

#include <cstdint>

inline void Jq_Require(bool condition, uint32_t code, const char* file, int32_t line) {
    if (!condition) throw HxUtil::SimpleException(code, file, line);
}
