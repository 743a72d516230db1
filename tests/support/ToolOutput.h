// Test helper: runs an independent command-line tool over bytes and answers its output.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testtools {

// Runs `(command) < file-holding-input` through the shell; throws when the tool fails.
inline std::string RunTool(const std::string& command, const std::string& input) {
    char path[] = "/tmp/hxutil-tool-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp");
    bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::string output;
    int status = -1;
    if (written) {
        if (FILE* p = popen(("(" + command + ") < " + path).c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
                output.append(buf, n);
            status = pclose(p);
        }
    }
    unlink(path);
    if (!written || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("tool failed: " + command);
    return output;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace testtools
