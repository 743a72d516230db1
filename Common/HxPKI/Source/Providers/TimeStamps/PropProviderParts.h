// What the signature-property providers share: their further attribute types as a range.
#pragma once
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Iterator.h>

#include <vector>

namespace HxCrypt::PropProviderParts {

using OIDPosition = HxUtil::CSTLIterator<const COID, std::vector<COID>::const_iterator>;

inline HxUtil::CIterator<const COID> Begin(const std::vector<COID>& oids) {
    return HxUtil::CIterator<const COID>(new OIDPosition(oids.begin()));
}
inline HxUtil::CIterator<const COID> End(const std::vector<COID>& oids) {
    return HxUtil::CIterator<const COID>(new OIDPosition(oids.end()));
}

} // namespace HxCrypt::PropProviderParts
