// Test support for files, paths and documents: a fresh profile folder per test, paths in it,
// and the independent checkers (qpdf, poppler, pikepdf) run on what the tests write.
#pragma once
#include "CHxPathName.h"
#include "PrefsTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace filetest {

class FileTest : public prefstest::ProfileTest {
protected:
    std::string Local(const std::string& name) const { return root + "/" + name; }
    CHxPathName PathOf(const std::string& name) const {
        return CHxPathName(Local(name).c_str(), true);
    }
    void WriteLocal(const std::string& name, const std::string& bytes) const {
        std::ofstream(Local(name), std::ios::binary) << bytes;
    }
    std::string ReadLocal(const std::string& name) const {
        std::ifstream in(Local(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Runs a shell command; its standard output, and its exit status in *status.
inline std::string RunTool(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

} // namespace filetest
