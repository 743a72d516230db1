// The Keychain credential and directory providers as providers the handler registers
// ("Orvane_KeychainCredentialProvider", "Orvane_KeychainDirectory"), without their own header.
#pragma once
#include <HxPKI/SPI.h>

#include <memory>

namespace HxPKI {

// A new Keychain credential provider, listening for keychain changes from now on; registered
// by its Register.
std::unique_ptr<SPI> NewKeychainCredentialProvider();
// A new directory of the keychains' certificates; registered by its Register.
std::unique_ptr<SPI> NewKeychainDirectoryProvider();

} // namespace HxPKI
