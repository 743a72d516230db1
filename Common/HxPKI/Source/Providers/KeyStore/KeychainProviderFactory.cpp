#include "HxPKI/Providers/KeychainProvider.h"

#include "KeychainProviders.h"

std::unique_ptr<HxPKI::SPI> HxPKI::NewKeychainCredentialProvider() {
    return std::make_unique<Keychain::CredentialProvider>();
}

std::unique_ptr<HxPKI::SPI> HxPKI::NewKeychainDirectoryProvider() {
    return std::make_unique<Keychain::DirectoryProvider>();
}
