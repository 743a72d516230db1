// Reading a file a store names by its path (a path kept in the preferences, a key file): it is
// opened without blocking, must be a regular file (a pipe or a device is refused, never read
// without end) and is read whole up to a cap.
#pragma once
#include "osutil/SecretBytes.h"

#include <cstddef>
#include <string>

namespace osutil {

// 0 with the bytes, or the errno: ENOENT and the like from the open, ENOTSUP for a file that
// is not regular, EFBIG for one larger than cap.
int ReadStoredFile(const std::string& path, size_t cap, SecretBytes& out);

// The text of a ReadStoredFile failure ("it is not a regular file", "it is larger than N
// bytes", or the system's text).
std::string StoredFileFailure(int err, size_t cap);

} // namespace osutil
