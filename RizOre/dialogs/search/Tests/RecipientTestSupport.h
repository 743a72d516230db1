// What the recipient-search tests share: a shell command's output (certificates are made by
// openssl).
#pragma once
#include <cstdio>
#include <string>

namespace recipienttest {

// The standard output of the command; its errors are dropped.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

} // namespace recipienttest
