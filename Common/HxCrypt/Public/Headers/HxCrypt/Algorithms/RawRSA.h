// The raw RSA operation with an exponent that must stay secret: input to the power of the
// exponent modulo n, without block formatting, in time that does not depend on the exponent.
#pragma once
#include <HxUtil/ConstMem.h>
#include <HxUtil/MemBlob.h>

namespace HxCrypt {

// modulus, exponent and input are unsigned big-endian; the input is below the modulus.  The
// result has the modulus's length.  Failures throw BSafeException (file "KitRawRSA").
HxUtil::CMemBlob rawRSASecretExponent(const HxUtil::IConstMem& modulus,
                                      const HxUtil::IConstMem& exponent,
                                      const HxUtil::IConstMem& input);

} // namespace HxCrypt
