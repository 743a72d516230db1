// Wiping secret bytes in a way the compiler cannot drop as a dead store.
#pragma once
#include <cstddef>

namespace HxCrypt::BSafe {

void SecureWipe(void* data, size_t len);

} // namespace HxCrypt::BSafe
