// Shared by the PKCS#12 tests: the fixture folder and passwords in the form the key
// derivation takes them.
#pragma once
#include "CryptoTestSupport.h"

#include <HxCrypt/Keys/SymmetricKey.h>

#include <filesystem>
#include <string>

namespace pkcs12test {

inline std::filesystem::path P12Fixture(const std::string& name) {
    return std::filesystem::path(__FILE__).parent_path() / "testdata" / "pkcs12" / name;
}

// The password as the key derivation takes it: BMPString with two trailing zero bytes.
inline HxCrypt::CSymmetricKey Password(const std::string& text) {
    cryptotest::Bytes bmp;
    for (char c : text) {
        bmp.push_back(0);
        bmp.push_back(uint8_t(c));
    }
    bmp.push_back(0);
    bmp.push_back(0);
    return HxCrypt::CSymmetricKey(cryptotest::Blob(bmp));
}

} // namespace pkcs12test
