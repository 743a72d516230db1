// What the osutil tests share: a temporary folder of their own (under TMPDIR, else /tmp),
// removed at the end, the names in a folder and the bytes of a file.
#pragma once
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace osutiltest {

struct TempFolder {
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/osutil-test-XXXXXX";
        path = mkdtemp(tmpl.data());
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

inline std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.insert(e->d_name);
    closedir(d);
    return names;
}

inline std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace osutiltest
