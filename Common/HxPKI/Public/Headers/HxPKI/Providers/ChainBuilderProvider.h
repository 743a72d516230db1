// The chain builder as a provider the handler registers ("Orvane_ChainBuilder"), without the
// builder's own header.
#pragma once
#include <HxPKI/SPI.h>

#include <memory>

namespace HxPKI {

// A new chain builder without a certificate cache; registered by its Register.
std::unique_ptr<SPI> NewChainBuilder();

} // namespace HxPKI
