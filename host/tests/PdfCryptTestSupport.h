// Helpers of the encryption tests: bytes as hexadecimal text, and the file key qpdf reports for
// a file it encrypted with the user password "u".
#pragma once
#include "PdfTestSupport.h"

#include <string>
#include <string_view>

namespace tarv::testing::pdf {

inline std::string Hex(std::string_view bytes) {
    static const char* h = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(h[c >> 4]);
        out.push_back(h[c & 15]);
    }
    return out;
}

// The file key of path, or empty when qpdf does not tell it.
inline std::string QpdfFileKey(const std::string& path) {
    const std::string shown =
        Shell("qpdf --show-encryption-key --password=u --show-encryption " + path).out;
    const size_t at = shown.find("Encryption key = ");
    if (at == std::string::npos) return {};
    const std::string hex = shown.substr(at + 17, shown.find('\n', at) - at - 17);
    std::string key;
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        key.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
    return key;
}

} // namespace tarv::testing::pdf
