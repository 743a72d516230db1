// Fixed-point multiplication and matrix concatenation of "TarvSupport" (sdk/core/TarvFixedHFT.h).
#include "core/Host.h"

#include <TarvFixedHFT.h>

#include <cstdint>

namespace tarv::host::pdf {
namespace {

int32_t Clamp(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// The product of two 16.16 numbers, still 16.16, before clamping.
int64_t Product(int64_t x, int64_t y) {
    int64_t p = x * y;
    int64_t half = int64_t{1} << 15;
    return p >= 0 ? (p + half) >> 16 : -((-p + half) >> 16);
}

int32_t FixedMul(int32_t x, int32_t y) {
    return Clamp(Product(x, y));
}

void MatrixConcat(TarvFixedMatrix* result, const TarvFixedMatrix* m1, const TarvFixedMatrix* m2) {
    if (!result || !m1 || !m2) Host::Get().Raise(kTarvFixedErrParameter);
    const TarvFixedMatrix x = *m1, y = *m2;
    *result = {
        Clamp(Product(x.a, y.a) + Product(x.b, y.c)),
        Clamp(Product(x.a, y.b) + Product(x.b, y.d)),
        Clamp(Product(x.c, y.a) + Product(x.d, y.c)),
        Clamp(Product(x.c, y.b) + Product(x.d, y.d)),
        Clamp(Product(x.h, y.a) + Product(x.v, y.c) + y.h),
        Clamp(Product(x.h, y.b) + Product(x.v, y.d) + y.v),
    };
}

void Install(Host& h) {
    h.Define<&FixedMul>("TarvSupport", TarvSupportFixed::kFixedMul);
    h.Define<&MatrixConcat>("TarvSupport", TarvSupportFixed::kMatrixConcat);
}

const HostModule module("fixed-point matrices", &Install);

} // namespace
} // namespace tarv::host::pdf
