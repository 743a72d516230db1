// Until chain building's query and trust records (HxPKI/CertQuery.h) are part of the library,
// the Keychain tests give the parts of them they use: the records' trust bits and source ids,
// the query's subject and issuer name, and a matcher by issuer name.  With the library's own
// classes these tests run unchanged against them.
#pragma once
#if __has_include(<HxPKI/CertQuery.h>)
#include <HxPKI/CertQuery.h>
#else
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <optional>

namespace HxPKI {

class CertInfo {
public:
    CertInfo() = default;
    CertInfo(uint32_t flags, const char* sourceId) : trustFlags(flags) {
        if (sourceId) sources.PutString("0", sourceId);
    }
    uint32_t trustFlags = 0;
    HxUtil::CCab sources;
};

class CertQuery {
public:
    std::optional<HxUtil::CMemBlob> subject;
    std::optional<HxUtil::CMemBlob> issuerName;
    std::optional<HxUtil::CMemBlob> authorityKeyId;
    std::optional<HxUtil::CMemBlob> keyHash;
};

} // namespace HxPKI
#endif
