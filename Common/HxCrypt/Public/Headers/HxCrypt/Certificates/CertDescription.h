// One-line texts about certificates for logs, and the object-identifier arc test that policy
// checks share.
#pragma once
#include <HxUtil/Text.h>

namespace HxCrypt {

class COID;
class IBaseCert;

// "DN: " subject " Serial: " serial in upper-case hexadecimal.
HxUtil::CText describeCertificate(const IBaseCert& cert);

// Whether a equals arc or lies below it (arc followed by "." in the dotted text).
bool oidWithinArc(const COID& a, const COID& arc);

} // namespace HxCrypt
