// The chain builder as a provider the handler registers ("Orvane_ChainBuilder"), without the
// builder's own header.
#pragma once
#include <HxPKI/SPI.h>

#include <memory>

namespace HxCrypt {
class ICertCache;
}

namespace HxPKI {

// A new chain builder that downloads issuers through the cache (not owned; none: no
// downloads); registered by its Register.
std::unique_ptr<SPI> NewChainBuilder(HxCrypt::ICertCache* cache = nullptr);

} // namespace HxPKI
