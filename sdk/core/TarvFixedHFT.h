// Fixed-point arithmetic of the "TarvSupport" table: signed 16.16 numbers (0x10000 is 1.0)
// and the matrices of PDF, [a b c d h v] mapping (x, y) to (a x + c y + h, b x + d y + v).
// Results beyond the 32-bit range are clamped to 0x7FFFFFFF and 0x80000000.
#pragma once
#include "TarvBase.h"

extern "C" {
struct TarvFixedMatrix {
    int32_t a, b, c, d, h, v;
};
}

namespace TarvSupportFixed {
enum Entry : unsigned {
    kFixedMul = 12,     // (x, y) -> x * y, rounded to the nearest 1/65536, halves away from 0
    kMatrixConcat = 16, // (out result, first, second): result = first x second, the matrix
                        // that applies first, then second; result may be either input
};
using FixedMulProc = int32_t (*)(int32_t x, int32_t y);
using MatrixConcatProc = void (*)(TarvFixedMatrix* result, const TarvFixedMatrix* first,
                                  const TarvFixedMatrix* second);
} // namespace TarvSupportFixed

// The parameter error of the fixed-point entries (a null matrix).
constexpr uint32_t kTarvFixedErrParameter = 0x00010001;
