#include "HxUtil/CabKey.h"

#include <cstdio>

namespace HxUtil {
namespace {

template <class N> STLBasicString Decimal(const char* format, N number) {
    char digits[32];
    std::snprintf(digits, sizeof digits, format, number);
    return STLBasicString(digits);
}

} // namespace

CCabKey::CCabKey(int number) : key_(Decimal("%d", number)) {}
CCabKey::CCabKey(long number) : key_(Decimal("%ld", number)) {}
CCabKey::CCabKey(unsigned long number) : key_(Decimal("%lu", number)) {}

} // namespace HxUtil
