// Files of the handler's caches: whole reads with a size limit, replacing writes, dates.
#pragma once
#include <HxUtil/ConstMem.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <optional>
#include <string>

namespace QvkPrefs {

// The whole file, or none when it is missing, unreadable or larger than limit; a file larger
// than limit is named to the user as the "what" it should hold ("CRL").
std::optional<HxUtil::CMemBlob> ReadWholeFile(const std::string& path, uint64_t limit,
                                              const char* what);
// Replaces the file through a temporary file beside it; 0 or the errno.
int ReplaceWholeFile(const std::string& path, const HxUtil::IConstMem& bytes, int mode = 0600);
// The modification date the host gives for the file, in seconds since 1970.
std::optional<int64_t> HostFileDate(const std::string& path);
// The upper-case hex SHA-1 of bytes.
std::string SHA1Hex(const HxUtil::IConstMem& bytes);
// The raw SHA-1 of bytes.
HxUtil::CMemBlob SHA1(const HxUtil::IConstMem& bytes);

} // namespace QvkPrefs
