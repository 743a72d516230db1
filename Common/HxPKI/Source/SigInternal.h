// What the signature creators, parsers and the signing and verification operations share.
#pragma once
#include <HxUtil/Exception.h>

#include <cstdint>

namespace HxPKI {

// Inside a handler: throws the operation's failure for the exception being handled.  A
// SimpleException becomes code chained to its innermost cause, another ChainedException
// code chained to itself, anything else a plain SimpleException with code.
[[noreturn]] void RaiseAs(uint32_t code, const char* file, int32_t line);

// Whether e is a SimpleException with that code.
bool HasCode(const HxUtil::ChainedException& e, uint32_t code);

// The length of a DER element (an OCTET STRING, say) whose contents are n bytes.
uint32_t DerElementSize(uint32_t n);

} // namespace HxPKI
