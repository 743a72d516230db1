// The network service's code (0 or a TarvInetError) of a libcurl result.
#pragma once
#include "CurlLibrary.h"

#include <cstdint>

namespace tarv::host::net {

int32_t ServiceCode(CURLcode code);

} // namespace tarv::host::net
