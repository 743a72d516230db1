/*
 * Creates the chain builder; it keeps the cache pointer without owning it.
 */
#include "HxPKI/Providers/ChainBuilderProvider.h"

#include "ChainBuilder.h"

std::unique_ptr<HxPKI::SPI> HxPKI::NewChainBuilder(HxCrypt::ICertCache* cache) {
    return std::make_unique<HxCrypt::ChainBuilder>(cache);
}
