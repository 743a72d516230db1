#include "ResourceFiles.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

namespace tarv::host::os {
namespace {

// "<number>" or "<number>-<name>" of a file's stem; false for another form.
bool SplitStem(const std::string& stem, int16_t& number, std::string& name) {
    size_t dash = stem.find('-');
    std::string digits = stem.substr(0, dash);
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < 1 ||
        value > 32767)
        return false;
    number = static_cast<int16_t>(value);
    name = dash == std::string::npos ? std::string() : stem.substr(dash + 1);
    return dash == std::string::npos || !name.empty();
}

// The names in folder of the entries of one kind (S_IFDIR or S_IFREG, links followed), sorted;
// read with readdir, whose entries mostly say their kind without a stat of their own.
std::vector<std::string> Names(const std::string& folder, mode_t kind) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool wanted = e->d_type == (kind == S_IFDIR ? DT_DIR : DT_REG);
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            wanted =
                ::stat((folder + "/" + name).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
        }
        if (wanted) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The file name without its last extension, as std::filesystem::path::stem has it.
std::string Stem(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

} // namespace

void AddResourceFiles(ResourceMap& map, const std::string& resourcesFolder,
                      std::vector<std::string>& problems) {
    for (const std::string& t : Names(resourcesFolder, S_IFDIR)) {
        if (t.size() != 4) continue;
        const std::string folder = resourcesFolder + "/" + t;
        const char typeName[5] = {t[0], t[1], t[2], t[3], 0};
        const uint32_t type = TarvResType(typeName);
        std::set<int16_t> seen;
        for (const std::string& file : Names(folder, S_IFREG)) {
            const std::string path = folder + "/" + file;
            int16_t number = 0;
            std::string name;
            if (!SplitStem(Stem(file), number, name)) {
                problems.push_back(path + ": not named <number>[-<name>].<ext>");
            } else if (!seen.insert(number).second) {
                problems.push_back(path + ": repeats resource number " + std::to_string(number));
            } else {
                map.AddFile(type, number, std::move(name), path);
            }
        }
    }
}

} // namespace tarv::host::os
