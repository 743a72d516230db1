// Helpers of the scripting layer's tests: its table's entries by number.
#pragma once
#include "PdfTestSupport.h"

#include <TarvKsHFT.h>

namespace tarv::testing::pdf {

// "KsHFT" entry n as a procedure of type F.
template <class F> F Ks(unsigned n) {
    return Entry<F>("KsHFT", n);
}

} // namespace tarv::testing::pdf
